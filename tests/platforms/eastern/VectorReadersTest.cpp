// The Vector-06C readers: hand-made Karandash and Draw data at the edges of
// their unpacking, the REMBRANDT size window, the ".pals" files beside the
// screens, and every writer mode read back as its preview.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "core/CvExceptions.h"
#include "core/CvStream.h"
#include "platforms/eastern/CvOpenPlatformVector.h"
#include "platforms/eastern/CvPlatformVector.h"
#include "platforms/eastern/CvSavePlatformVector.h"
#include "platforms/western/WesternWriterSupport.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace vector_readers_test {

using namespace CvOpenPlatformVector;
using namespace open_test;
namespace fs = std::filesystem;

namespace {

using U = TCvPaletteUsage;

// The Karandash helper puts these into the header: escape A at 16, escape B at 32, escape C at 48
// and the filler at 4.
constexpr uint8_t EscapeA = 0xE1, EscapeB = 0xE2, EscapeC = 0xE3, Filler = 0x5A;

// A Karandash file whose packed bytes, in the order the reader takes them
// (from the end), are AReadOrder; patch list A holds APatchesA.
TBytes Karandash(const TBytes& AReadOrder, std::initializer_list<uint16_t> APatchesA = {}) {
  // Byte 0 is 0x34 and bytes 2 and 3 hold the packed length minus 1, little-endian. Byte 4 is the
  // filler, bytes 5 to 15 the mark, and byte 17 the patch count, with the offsets two bytes each
  // from 18, so at most seven fit before escape B. The packed bytes follow reversed: a read order
  // {1, 2} gives a length field of 1 and a tail of 2, 1.
  TBytes file(64, 0);
  file[0] = 0x34;
  file[2] = uint8_t((AReadOrder.size() - 1) & 0xFF);
  file[3] = uint8_t((AReadOrder.size() - 1) >> 8);
  file[4] = Filler;
  const char* mark = "T.288-31-25";
  std::copy(mark, mark + 11, file.begin() + 5);
  file[16] = EscapeA;
  file[32] = EscapeB;
  file[48] = EscapeC;
  file[17] = uint8_t(APatchesA.size());
  size_t at = 18;
  for (uint16_t offset : APatchesA) {
    file[at++] = uint8_t(offset & 0xFF);
    file[at++] = uint8_t(offset >> 8);
  }
  file.insert(file.end(), AReadOrder.rbegin(), AReadOrder.rend());
  return file;
}

// Escape-C groups of zeros for ACount bytes.
TBytes Zeros(int32_t ACount) {
  TBytes groups;
  // There is one group per 255 zeros: 32768 = 128 x 255 + 128 gives 129 groups, the last with a
  // count of 128. A count of 0 or less gives no group.
  for (; ACount > 0; ACount -= 255) groups.insert(groups.end(), {EscapeC, uint8_t(std::min(ACount, 255)), 0});
  return groups;
}

TBytes Concat(std::initializer_list<TBytes> AParts) {
  TBytes all;
  for (const TBytes& part : AParts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Returns the EOSError code, or 0 when nothing is thrown. Any other Exception fails the test and
// gives 1, and exceptions of other types pass through.
uint32_t ErrorOf(const std::function<void()>& AAction) {
  try {
    AAction();
  } catch (const EOSError& E) {
    return E.ErrorCode();
  } catch (const Exception& E) {
    ADD_FAILURE() << E.what();
    return 1;
  }
  return 0;
}

uint32_t UnpackKarandash(const TBytes& AFile, TBytes& AScreen) {
  // The screen starts filled with 0xEE so that bytes the unpacker leaves unwritten stand apart
  // from written zeros.
  AScreen.assign(32768, 0xEE);
  return ErrorOf([&] { UnpackVectorKarandash(AScreen, TCvByteView(AFile.data(), int64_t(AFile.size()))); });
}

uint32_t UnpackSpr(const TBytes& AFile, TBytes& AScreen) {
  AScreen.assign(32768, 0xEE);
  return ErrorOf([&] { UnpackVectorSpr(AScreen, TCvByteView(AFile.data(), int64_t(AFile.size()))); });
}

TBytes Pack(const TBytes& AScreen) {
  TCvStream stream("spr");
  CvSavePlatformVector::PackVectorScreen(AScreen, stream);
  return TBytes(stream.Memory(), stream.Memory() + stream.Size());
}

// A Draw file: 18 header bytes, the packed bytes.
TBytes Spr(const TBytes& APacked) { return Concat({TBytes(18, 0), APacked}); }

using western_writer_test::Gradient;

// 256 x 256 in blocks of 24 colours, 8 on a line (quick per-line palettes).
TBitmap32 Bands() {
  TBitmap32 picture(256, 256);
  for (int32_t y = 0; y < 256; ++y)
    for (int32_t x = 0; x < 256; ++x) {
      // For example, at x = 40, y = 20 the index is k = 1 + 3 = 4, which gives the colour (148,
      // 108, 212).
      const int32_t k = (x / 32 + 3 * (y / 16)) % 24;
      picture.ScanLine(y)[x] = CvColor32(uint8_t(k * 37 % 256), uint8_t(k * 91 % 256), uint8_t(k * 53 % 256));
    }
  return picture;
}

struct TWritten {
  std::unique_ptr<TCvBitmap> Result;
  std::unique_ptr<TCvStreamList> Streams;
};

// CreateOptions needs a non-const engine, hence the cast, and set-up changes go between
// BeginUpdate and EndUpdate. The cancel flag is never raised, and the written files come back
// through Streams.
TWritten Write(const TCvDestEngine& AEngine, const TBitmap32& APicture,
               const std::function<void(TCvDestEngineOptions&)>& ASetUp = nullptr) {
  TWritten written;
  std::unique_ptr<TCvDestEngineOptions> options = const_cast<TCvDestEngine&>(AEngine).CreateOptions();
  options->BeginUpdate();
  if (ASetUp) ASetUp(*options);
  options->EndUpdate();
  std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  written.Result = AEngine.Convert(&cancel, APicture, nullptr, nullptr, options.get(), &progress, written.Streams);
  return written;
}

// A folder of files for the readers that look beside their file.
class TFolder {
public:
  // The folder name carries the process id. Anything left there from before is removed, and the
  // destructor removes the folder again.
  TFolder() : FPath(fs::temp_directory_path() / ("cv_vector_" + std::to_string(::getpid()))) {
    fs::remove_all(FPath);
    fs::create_directories(FPath);
  }
  ~TFolder() { fs::remove_all(FPath); }
  fs::path Put(const std::string& AName, const uint8_t* AData, size_t ASize) const {
    const fs::path path = FPath / AName;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(AData), std::streamsize(ASize));
    return path;
  }
  fs::path Put(const std::string& AName, const TBytes& ABytes) const { return Put(AName, ABytes.data(), ABytes.size()); }
  fs::path Put(const std::string& AName, const TCvStream& AStream) const {
    return Put(AName, AStream.Memory(), size_t(AStream.Size()));
  }
  fs::path Path(const std::string& AName) const { return FPath / AName; }
  // Empties the folder so that a file put there by one case is not found beside the next.
  void Clear() const {
    fs::remove_all(FPath);
    fs::create_directories(FPath);
  }

private:
  fs::path FPath;
};

// The reader must be detected first; then AfterConstruction runs on it. The memory-source tests
// build their readers without that call.
template <class T>
std::unique_ptr<T> OpenReader(TCvFileLoadSource& ASource) {
  EXPECT_FALSE(T::Detect(ASource).Empty());
  auto reader = std::make_unique<T>(ASource);
  reader->AfterConstruction();
  return reader;
}

// Colours are compared, not indices, so a reader whose palette is ordered differently still
// matches. The ASSERTs end only this helper, not the calling test.
void ExpectSamePicture(const TCvBitmap& AActual, const TCvBitmap& AExpected) {
  ASSERT_EQ(AActual.Width(), AExpected.Width());
  ASSERT_EQ(AActual.Height(), AExpected.Height());
  for (int32_t y = 0; y < AExpected.Height(); ++y)
    for (int32_t x = 0; x < AExpected.Width(); ++x)
      ASSERT_EQ(AActual.GetStdRGB(x, y), AExpected.GetStdRGB(x, y)) << x << "," << y;
}

}  // namespace

TEST(VectorKarandash, HandMadeData) {
  TBytes screen;
  struct TCase {
    const char* Name;
    TBytes File;
    uint32_t Error;
  };
  const std::vector<TCase> cases{
      {"exactly the screen", Karandash(Zeros(32768)), 0},
      {"too few bytes", Karandash(Zeros(32767)), 87},
      {"a byte left over", Karandash(Concat({Zeros(32768), {7}})), 13},
      {"escape C with count 0", Karandash(Concat({{EscapeC, 0, 9}, Zeros(32768)})), 87},
      {"escape C without its value", Karandash(Concat({Zeros(32767), {EscapeC, 1}})), 87},
      {"escape B without its value", Karandash(Concat({Zeros(32767), {EscapeB}})), 87},
  };
  // A screen filled exactly gives 0 and a byte left over gives 13. Every other case, where the
  // data runs out or a count is 0, gives 87.
  for (const TCase& c : cases) EXPECT_EQ(UnpackKarandash(c.File, screen), c.Error) << c.Name;

  // From the end: A gives the filler twice, B its value three times, C with
  // count 1 its value once, a plain byte itself; then patch list A.
  const TBytes file =
      Karandash(Concat({{EscapeA, EscapeB, 0x44, EscapeC, 1, EscapeA, 0x21}, Zeros(32768 - 7)}), {0, 32767});
  // Unpacking fills the screen from its end. A writes the filler at 32767 and 32766, B writes 0x44
  // at 32765 to 32763, and C writes one EscapeA at 32762. The plain 0x21 lands at 32761, 7 bytes
  // in all, and the zeros fill the rest. Patch list A then writes EscapeA at offsets 0 and 32767,
  // replacing the filler there.
  ASSERT_EQ(UnpackKarandash(file, screen), 0u);
  EXPECT_EQ(TBytes(screen.end() - 7, screen.end()), TBytes({0x21, EscapeA, 0x44, 0x44, 0x44, Filler, EscapeA}));
  EXPECT_EQ(screen[0], EscapeA);
  EXPECT_EQ(screen[1], 0);

  // Detection tries the unpacking.
  TCvMemoryLoadSource good("k.scr", file.data(), int32_t(file.size()));
  // The content and size flags come only when the whole unpacking succeeds. A screen one byte
  // short is refused, and so is one changed letter of the mark at byte 7.
  EXPECT_EQ(TCvVectorSCREngine::Detect(good),
            TCvDetectFlag::Content | TCvDetectFlag::ExactSize | TCvDetectFlag::Extension);
  const TBytes bad = Karandash(Zeros(32767));
  TCvMemoryLoadSource short_("k.scr", bad.data(), int32_t(bad.size()));
  EXPECT_TRUE(TCvVectorSCREngine::Detect(short_).Empty());
  TBytes wrongMark = file;
  wrongMark[7] = 'X';
  TCvMemoryLoadSource marked("k.scr", wrongMark.data(), int32_t(wrongMark.size()));
  EXPECT_TRUE(TCvVectorSCREngine::Detect(marked).Empty());
}

TEST(VectorDraw, PackingAndUnpacking) {
  TBytes screen(32768);
  // Each 300 bytes give 200 equal bytes followed by 100 varied ones, so the packer uses both runs
  // and literals.
  for (size_t i = 0; i < screen.size(); ++i) screen[i] = uint8_t(i % 300 < 200 ? i / 300 : i * 7);
  const TBytes packed = Pack(screen);
  TBytes back;
  ASSERT_EQ(UnpackSpr(Spr(packed), back), 0u);
  EXPECT_EQ(back, screen);
  TBytes padded = Spr(packed);
  // Zeros after the packed data, here up to the next 128-byte boundary and one block more, are
  // taken as padding and leave the screen unchanged.
  padded.resize((padded.size() + 127) / 128 * 128 + 128, 0);
  ASSERT_EQ(UnpackSpr(padded, back), 0u);
  EXPECT_EQ(back, screen);

  const TBytes equal = Pack(TBytes(32768, 0x55));  // 258 runs of 127, then 0x55 0x55 2
  struct TCase {
    const char* Name;
    TBytes File;
  };
  // The cases unpack to 32769 bytes, to 32641 bytes, hit a zero between groups, have a literal
  // reaching past the data, hold nothing but padding, or have no data at all. Each gives code 87.
  const std::vector<TCase> cases{
      {"one byte too many", Spr(Concat({{9, 1}, equal}))},
      {"one run short", Spr(TBytes(equal.begin() + 2, equal.end()))},
      {"a zero control byte", Spr(Concat({TBytes(equal.begin(), equal.begin() + 200), {0},
                                          TBytes(equal.begin() + 200, equal.end())}))},
      // The literal count reaches back past the packed bytes.
      {"a literal longer than the data", Spr({1, 2, 127})},
      {"padding only", Spr({0, 0, 0})},
      {"no packed bytes", TBytes(18, 0)},
  };
  for (const TCase& c : cases) EXPECT_EQ(UnpackSpr(c.File, back), 87u) << c.Name;

  // Only ".spr" files, and only when they unpack.
  const TBytes good = Spr(equal);
  // The extension is matched ignoring case, but it is required: the same bytes named .bin are not
  // detected.
  TCvMemoryLoadSource spr("d.SPR", good.data(), int32_t(good.size()));
  EXPECT_EQ(TCvVectorSPREngine::Detect(spr),
            TCvDetectFlag::Content | TCvDetectFlag::Extension | TCvDetectFlag::ExactSize);
  TCvMemoryLoadSource other("d.bin", good.data(), int32_t(good.size()));
  EXPECT_TRUE(TCvVectorSPREngine::Detect(other).Empty());
  const TBytes broken = Spr(TBytes(equal.begin() + 2, equal.end()));
  TCvMemoryLoadSource cut("d.spr", broken.data(), int32_t(broken.size()));
  // A file that fails to unpack is refused by detection, and its reader cannot be constructed.
  EXPECT_TRUE(TCvVectorSPREngine::Detect(cut).Empty());
  EXPECT_THROW(TCvVectorSPREngine{cut}, EOSError);
}

TEST(VectorRembrandt, SizeWindowAndHeight) {
  // 16 bytes a line, 100 lines: 6419 bytes of contents in 26 blocks.
  TBytes file(6656, 0);
  // Byte 16 holds the bytes a line, 17 the line count and 18 the value 15. The planes start at 19,
  // four per line, giving 19 + 4 x 16 x 100 = 6419 bytes.
  file[16] = 16;
  file[17] = 100;
  file[18] = 15;
  file[19 + 4 * 16 * 99] = 0x80;           // line 99, plane of bit 0: pixel 0
  file[19 + 4 * 16 * 99 + 3 * 16 + 15] = 1;  // plane of bit 3: pixel 127, past the cut below
  // Sizes above 25 blocks (6400) up to 26 blocks (6656) are detected, including those shorter than
  // the 6419 bytes the contents need.
  for (size_t size : {size_t(6400), size_t(6401), size_t(6419), size_t(6656), size_t(6657)}) {
    TCvMemoryLoadSource source("r.rmb", file.data(), int32_t(size));
    const bool inside = size >= 6401 && size <= 6656;
    EXPECT_EQ(TCvVectorRMBEngine::Detect(source).Empty(), !inside) << size;
  }
  // Cut inside the last block, before the planes end: what is missing is 0.
  TCvMemoryLoadSource cut("r.rbr", file.data(), 6405);
  // The .rbr extension counts as well, and the size flag holds inside the block window even for a
  // cut file.
  EXPECT_EQ(TCvVectorRMBEngine::Detect(cut), TCvDetectFlag::Content | TCvDetectFlag::ExactSize | TCvDetectFlag::Extension);
  TCvVectorRMBEngine reader(cut);
  // The width is the bytes a line times 8, so 16 x 8 = 128.
  EXPECT_EQ(reader.Width(), 128);
  EXPECT_EQ(reader.Height(), 100);
  const std::unique_ptr<TCvBitmap> bitmap = reader.Load();
  EXPECT_EQ(bitmap->GetPixel(0, 99), 1);
  EXPECT_EQ(bitmap->GetPixel(1, 99), 0);
  EXPECT_EQ(bitmap->GetPixel(127, 99), 0);
  TCvMemoryLoadSource whole("r.rmb", file.data(), int32_t(file.size()));
  EXPECT_EQ(TCvVectorRMBEngine(whole).Load()->GetPixel(127, 99), 8);

  TBytes tall(19 + 4 * 256, 0);
  tall[16] = 1;
  tall[18] = 15;
  TCvMemoryLoadSource source("t.rmb", tall.data(), int32_t(tall.size()));
  // A line count of 0 stands for 256 lines; the file is 19 + 4 x 1 x 256 = 1043 bytes.
  EXPECT_EQ(TCvVectorRMBEngine(source).Height(), 256);
}

TEST(VectorReaders, PalsFilesBesideTheScreens) {
  const TFolder folder;
  const CvSavePlatformVector::TCvVectorPCHG1Engine pchg1;
  const TWritten written = Write(pchg1, Bands(), [](TCvDestEngineOptions& O) {
    O.SetPaletteType(TCvPaletteType::ptColoredLinear);
    O.SetDitherMethod(TCvDitherMethod::dmNone);
  });
  // The PCHG1 writer gives the .spr as stream 0 and the .rmb as stream 1, each carrying its .pals
  // as sub-stream 0.
  const TCvStream& spr = *written.Streams->GetStream(0);
  const TCvStream& rmb = *written.Streams->GetStream(1);
  folder.Put("pic.spr", spr);
  folder.Put("pic.rmb", rmb);
  // Found ignoring case.
  folder.Put("PIC.PALS", *spr.GetSubStream(0));
  for (const char* name : {"pic.spr", "pic.rmb"}) {
    SCOPED_TRACE(name);
    TCvFileLoadSource source(folder.Path(name));
    std::unique_ptr<TCvSourceEngine> reader;
    if (std::string(name) == "pic.spr")
      reader = OpenReader<TCvVectorSPREngine>(source);
    else
      reader = OpenReader<TCvVectorRMBEngine>(source);
    EXPECT_EQ(reader->Suffix(), " PCHG1 image");
    const std::unique_ptr<TCvBitmap> bitmap = reader->Load();
    EXPECT_EQ(bitmap->BitsPerPixel(), 8);
    // The colours of every line, each once, darkest first.
    const TCvPalette256& palette = *reader->Palette();
    EXPECT_GT(palette.Count(), 16);
    for (int32_t i = 1; i < palette.Count(); ++i) {
      EXPECT_LE(palette.PColors(i - 1)->GetLuminance(), palette.PColors(i)->GetLuminance());
      EXPECT_NE(palette.GetStdRGB(i - 1), palette.GetStdRGB(i));
    }
    ExpectSamePicture(*bitmap, *written.Result);
  }

  // A ".pals" beside an ".rmb" of another size is not read.
  folder.Clear();
  const CvSavePlatformVector::TCvVectorEngine plain;
  const TWritten small = Write(plain, Gradient(128, 100));
  folder.Put("s.rmb", *small.Streams->GetStream(0));
  // This .pals was written for the 256 x 256 screen, so beside a 128 x 100 plane file the reader
  // keeps the plain 4-bit picture.
  folder.Put("s.pals", *spr.GetSubStream(0));
  TCvFileLoadSource smallSource(folder.Path("s.rmb"));
  const auto smallReader = OpenReader<TCvVectorRMBEngine>(smallSource);
  EXPECT_EQ(smallReader->Suffix(), " image");
  EXPECT_EQ(smallReader->Load()->BitsPerPixel(), 4);

  // N = 0: the header colours alone, as an 8-bit picture.
  const TWritten whole = Write(plain, Gradient(256, 256),
                               [](TCvDestEngineOptions& O) { O.SetPaletteType(TCvPaletteType::ptColoredLinear); });
  folder.Put("z.spr", *whole.Streams->GetStream(0));
  folder.Put("z.pals", TBytes{0});
  TCvFileLoadSource zero(folder.Path("z.spr"));
  const auto zeroReader = OpenReader<TCvVectorSPREngine>(zero);
  EXPECT_EQ(zeroReader->Suffix(), " PCHG0 image");
  const std::unique_ptr<TCvBitmap> zeroBitmap = zeroReader->Load();
  EXPECT_EQ(zeroBitmap->BitsPerPixel(), 8);
  ExpectSamePicture(*zeroBitmap, *whole.Result);

  // A damaged ".pals" (a slot above 15) is not read.
  TBytes bad(511, 1);
  // 511 = 1 + 510 x 1 bytes: one change for each of the 255 lines, two bytes each, with the first
  // slot set to 16.
  bad[0] = 1;
  bad[1] = 16;
  folder.Put("z.pals", bad);
  TCvFileLoadSource damaged(folder.Path("z.spr"));
  EXPECT_EQ(OpenReader<TCvVectorSPREngine>(damaged)->Suffix(), " image");
}

TEST(VectorReaders, RepeatedHeaderColoursAreCollectedOnce) {
  // Sixteen black entries and 255 lines of sixteen changes through codes
  // 1..255: 256 colours in all, one more than that if the header's repeats
  // were kept apart.
  const TFolder folder;
  // The header is 18 zero bytes, so all sixteen slots hold code 0, which is black.
  TBytes file = Spr(Pack(TBytes(32768, 0)));
  folder.Put("h.spr", file);
  // Byte 0 gives 16 changes a line. Each change is a slot and then a code, so the file has 1 + 255
  // x 16 x 2 = 8161 bytes.
  TBytes pals{16};
  for (int32_t line = 1; line < 256; ++line)
    for (int32_t slot = 0; slot < 16; ++slot) pals.insert(pals.end(), {uint8_t(slot), uint8_t(line)});
  folder.Put("h.pals", pals);
  TCvFileLoadSource source(folder.Path("h.spr"));
  const auto reader = OpenReader<TCvVectorSPREngine>(source);
  const std::unique_ptr<TCvBitmap> bitmap = reader->Load();
  EXPECT_EQ(reader->Palette()->Count(), 256);
  EXPECT_EQ(bitmap->GetStdRGB(0, 0), (TCvStdRGBColor{0, 0, 0}));
  EXPECT_EQ(bitmap->GetStdRGB(0, 255), (TCvStdRGBColor{255, 255, 255}));
}

TEST(VectorRoundTrip, EveryPlainModeReadsBackAsThePreview) {
  const CvSavePlatformVector::TCvVectorEngine engine;
  for (TCvPaletteMode mode : {TCvPaletteMode::pmBlackWhite, TCvPaletteMode::pmGray, TCvPaletteMode::pmColor,
                              TCvPaletteMode::pmCustom}) {
    SCOPED_TRACE(int(mode));
    const TWritten written = Write(engine, Gradient(256, 256), [&](TCvDestEngineOptions& O) {
      O.SetPaletteMode(mode);
      O.SetPaletteType(TCvPaletteType::ptColoredLinear);
    });
    // Each stream goes to the reader its extension names, with no .pals beside it, so the suffix
    // is the plain one.
    for (int32_t i = 0; i < written.Streams->Count(); ++i) {
      const TCvStream& stream = *written.Streams->GetStream(i);
      const std::string name = "w." + stream.Extension();
      TCvMemoryLoadSource source(name, stream.Memory(), int32_t(stream.Size()));
      std::unique_ptr<TCvSourceEngine> reader;
      if (stream.Extension() == "spr")
        reader = std::make_unique<TCvVectorSPREngine>(source);
      else
        reader = std::make_unique<TCvVectorRMBEngine>(source);
      EXPECT_EQ(reader->Suffix(), " image");
      ExpectSamePicture(*reader->Load(), *written.Result);
    }
  }
  // The plane file of a smaller picture.
  const TWritten small = Write(engine, Gradient(72, 30), [](TCvDestEngineOptions& O) {
    O.SetPaletteType(TCvPaletteType::ptColoredLinear);
    O.SetPaletteUsage(U::puColorsLessOne);
  });
  const TCvStream& rmb = *small.Streams->GetStream(0);
  TCvMemoryLoadSource source("w.rmb", rmb.Memory(), int32_t(rmb.Size()));
  ExpectSamePicture(*TCvVectorRMBEngine(source).Load(), *small.Result);
}

// Each written file, read back, shows the preview.
void ExpectFilesShowThePreview(const TWritten& AWritten) {
  // When no files were written, ASSERT_NE ends only this helper. Streams other than .spr go to the
  // plane reader.
  ASSERT_NE(AWritten.Streams, nullptr);
  for (int32_t i = 0; i < AWritten.Streams->Count(); ++i) {
    const TCvStream& stream = *AWritten.Streams->GetStream(i);
    SCOPED_TRACE(stream.Extension());
    TCvMemoryLoadSource source("w." + stream.Extension(), stream.Memory(), int32_t(stream.Size()));
    std::unique_ptr<TCvSourceEngine> reader;
    if (stream.Extension() == "spr")
      reader = std::make_unique<TCvVectorSPREngine>(source);
    else
      reader = std::make_unique<TCvVectorRMBEngine>(source);
    ExpectSamePicture(*reader->Load(), *AWritten.Result);
  }
}

TEST(VectorRoundTrip, GrayWithAFullFixedPaletteReadsBackAsThePreview) {
  // A fixed palette as large as the colour count leaves no room for the
  // grays: the picture falls back to the palette's darkest and brightest
  // entries, which need not be its first two.
  const CvSavePlatformVector::TCvVectorEngine engine;
  TCvPalette256 master;
  CvPlatformVector::LoadVectorPalette(TCvPaletteType::ptColoredLinear, master);
  // Black, magenta, green, white.
  TCvPalette256 four;
  for (const TCvStdRGBColor c : {TCvStdRGBColor{0, 0, 0}, TCvStdRGBColor{0xB6, 0x00, 0x55},
                                 TCvStdRGBColor{0x24, 0xB6, 0x55}, TCvStdRGBColor{0xFF, 0xFF, 0xFF}})
    four.AddStdRGB(c);
  TCvPalette256 sixteen;
  // Codes 255, 238 and so on down to 0, in steps of 17, give sixteen colours, brightest first, so
  // the darkest is the last entry.
  for (int32_t code = 255; code >= 0; code -= 17) sixteen.AddStdRGB(master.GetStdRGB(code));
  struct TCase {
    const char* Name;
    const TCvPalette256* Fixed;
    int32_t Count;
  };
  for (const TCase& c : {TCase{"4 fixed colours", &four, 4}, TCase{"16 fixed colours", &sixteen, 16}})
    for (U usage : {U::puColorsLessOne, U::puBorderAndColorsLessOne, U::puAllColors}) {
      SCOPED_TRACE(std::string(c.Name) + ", usage " + std::to_string(int(usage)));
      const TWritten written = Write(engine, Gradient(256, 256), [&](TCvDestEngineOptions& O) {
        O.SetPaletteMode(TCvPaletteMode::pmGray);
        O.SetPaletteType(TCvPaletteType::ptColoredLinear);
        O.SetPaletteUsage(usage);
        O.SetMaxColorCount(c.Count);
        O.SetFixedPalette(c.Fixed);
      });
      // The 256 x 256 picture gives both files, and each must show the preview in every usage.
      ASSERT_EQ(written.Streams->Count(), 2);
      ExpectFilesShowThePreview(written);
    }
}

TEST(VectorRoundTrip, AColourCountAboveTheSlotsKeepsToThem) {
  // A stored count of 40 colours: the screen has 4 bits a pixel.
  const CvSavePlatformVector::TCvVectorEngine engine;
  for (U usage : {U::puColorsLessOne, U::puAllColors}) {
    SCOPED_TRACE(int(usage));
    const TWritten written = Write(engine, Gradient(256, 256), [&](TCvDestEngineOptions& O) {
      O.SetPaletteType(TCvPaletteType::ptColoredLinear);
      O.SetPaletteUsage(usage);
      O.SetMaxColorCount(40);
    });
    ExpectFilesShowThePreview(written);
  }
}

TEST(VectorRoundTrip, PerLineModesReadBackAsThePreview) {
  const TFolder folder;
  const CvSavePlatformVector::TCvVectorPCHG2Engine pchg2;
  // Without dithering each band keeps its flat colours. With puAllColors, slot 0 is not kept for
  // the border's black.
  const TWritten written = Write(pchg2, Bands(), [](TCvDestEngineOptions& O) {
    O.SetPaletteType(TCvPaletteType::ptColoredLinear);
    O.SetPaletteUsage(U::puAllColors);
    O.SetDitherMethod(TCvDitherMethod::dmNone);
  });
  const TCvStream& spr = *written.Streams->GetStream(0);
  folder.Put("two.spr", spr);
  // The change file is put beside the screen under the screen's own name.
  folder.Put("two.pals", *spr.GetSubStream(0));
  TCvFileLoadSource source(folder.Path("two.spr"));
  const auto reader = OpenReader<TCvVectorSPREngine>(source);
  EXPECT_EQ(reader->Suffix(), " PCHG2 image");
  ExpectSamePicture(*reader->Load(), *written.Result);
}

}  // namespace vector_readers_test
