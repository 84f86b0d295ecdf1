// The BBC Micro readers: every writer's file saved and opened again through
// the registry, and files built byte by byte from the formats' descriptions.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "core/CvStream.h"
#include "platforms/western/CvOpenPlatformBBCMicro.h"
#include "platforms/western/CvPlatformBBCMicro.h"
#include "platforms/western/CvSavePlatformBBCMicro.h"

namespace BBCMicroReadersTest {

using namespace open_test;
namespace fs = std::filesystem;
namespace W = CvSavePlatformBBCMicro;
namespace R = CvOpenPlatformBBCMicro;
using M = TCvPaletteMode;
using T = TCvPaletteType;
using F = TCvDetectFlag;

// RegisterOnce is given the name of one BBC Micro reader and the function that registers all of
// them. Each test that looks readers up through the registry calls this first; Open and MakeReader
// use the reader class directly and do not need it.
void RegisterReaders() { RegisterOnce("TCvBBCMicro0Engine", R::RegisterBBCMicroSourceEngines); }

// The fixed seed gives the same picture on every run, so the written files are the same each time.
// The mask keeps 24 bits, split into red, green and blue bytes.
TBitmap32 Noise(int32_t AWidth, int32_t AHeight) {
  std::mt19937 random(11);
  TBitmap32 picture(AWidth, AHeight);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x) {
      const uint32_t c = random() & 0xFFFFFF;
      picture.SetPixel(x, y, CvColor32(uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)));
    }
  return picture;
}

// One writer case. Engine builds a fresh writer, and SetUp may be empty, which keeps the default
// options. Width is the picture width at height 256. Size and Extension describe the single stream
// expected. Reader is a substring of the type name the first found reader must have.
struct TRoundTrip {
  const char* Name;
  std::function<std::unique_ptr<TCvDestEngine>()> Engine;
  std::function<void(TCvDestEngineOptions&)> SetUp;
  int32_t Width;
  size_t Size;
  const char* Extension;
  const char* Reader;
};

// Returns a factory rather than an engine, so each case builds its own writer when the loop runs.
template <class E>
std::function<std::unique_ptr<TCvDestEngine>()> Make() {
  return [] { return std::make_unique<E>(); };
}

// Captures the type and mode by value, so the returned setter stays valid after the call returns.
std::function<void(TCvDestEngineOptions&)> Set(T AType, M AMode) {
  return [=](TCvDestEngineOptions& O) {
    O.SetPaletteType(AType);
    O.SetPaletteMode(AMode);
  };
}

// The expected sizes follow from width × 256 × bits per pixel / 8. Mode 0 gives 640×256/8 = 20480
// and mode 8 gives 80×256×4/8 = 10240. Default mode 1 and mode 5 add 4 palette bytes (20484,
// 10244), and NuLA adds a 64-byte header (20544). The NuLA reader name is spelled with "Nula",
// unlike the writer.
TEST(BBCMicroRoundTrip, EveryWritersFileOpensAsItsPreview) {
  RegisterReaders();
  const TRoundTrip cases[] = {
      {"mode 0", Make<W::TCvBBCMicro0Engine>(), {}, 640, 20480, "bb0", "TCvBBCMicro0Engine"},
      {"mode 1 with palette", Make<W::TCvBBCMicro1Engine>(), {}, 320, 20484, "bb1", "TCvBBCMicro1Engine"},
      {"mode 1 fixed four", Make<W::TCvBBCMicro1Engine>(), Set(T::ptBlackRedYellowWhite, M::pmColor), 320, 20480,
       "bb1", "TCvBBCMicro1Engine"},
      {"mode 2", Make<W::TCvBBCMicro2Engine>(), {}, 160, 20480, "bb2", "TCvBBCMicro2Engine"},
      {"mode 4", Make<W::TCvBBCMicro4Engine>(), {}, 320, 10240, "bb4", "TCvBBCMicro4Engine"},
      {"mode 5 with palette", Make<W::TCvBBCMicro5Engine>(), {}, 160, 10244, "bb5", "TCvBBCMicro5Engine"},
      {"mode 5 black/white", Make<W::TCvBBCMicro5Engine>(), Set(T::ptOptimized, M::pmBlackWhite), 160, 10240, "bb5",
       "TCvBBCMicro5Engine"},
      {"mode 8", Make<W::TCvBBCMicro8Engine>(), {}, 80, 10240, "bb8", "TCvBBCMicro8Engine"},
      {"NuLA", Make<W::TCvBBCMicro2NuLaEngine>(), {}, 160, 20544, "bbc", "TCvBBCMicro2NulaEngine"},
  };
  for (const TRoundTrip& c : cases) {
    SCOPED_TRACE(c.Name);
    auto engine = c.Engine();
    auto options = engine->CreateOptions();
    options->BeginUpdate();
    // An empty SetUp is skipped, so the writer keeps its default options; for mode 1 and mode 5
    // these write the four palette bytes.
    if (c.SetUp) c.SetUp(*options);
    options->EndUpdate();
    std::atomic<bool> cancel{false};
    TCvDestProgress progress;
    std::unique_ptr<TCvStreamList> streams;
    const std::unique_ptr<TCvBitmap> preview =
        engine->Convert(&cancel, Noise(c.Width, 256), nullptr, nullptr, options.get(), &progress, streams);
    // Every writer here must produce exactly one file; the index-0 calls below rely on it.
    ASSERT_EQ(streams->Count(), 1);
    ASSERT_EQ(streams->GetExtension(0), c.Extension);
    const TCvStream& stream = *streams->GetStream(0);
    ASSERT_EQ(size_t(stream.Size()), c.Size);
    TTempFolder folder;
    const fs::path path =
        folder.Write(std::string("picture.") + c.Extension, TBytes(stream.Memory(), stream.Memory() + stream.Size()));
    std::unique_ptr<TCvFileLoadSource> source;
    // The file goes through the same lookup as a file opened from disk, using its extension and
    // bytes. The test takes the first engine listed as the reader chosen for it.
    std::unique_ptr<TCvSourceEngineList> engines = FindNativeEngines(path, source);
    ASSERT_GT(engines->GetCount(), 0);
    TCvSourceEngine* reader = engines->GetEngine(0);
    // typeid names are implementation-defined and may be mangled, so only containment of the class
    // name is checked, and the full name is printed on failure.
    EXPECT_NE(std::string(typeid(*reader).name()).find(c.Reader), std::string::npos) << typeid(*reader).name();
    ExpectSameColors(*preview, *reader->Load());
  }
}

// ---------------------------------------------------------------------------
// Files built byte by byte

std::vector<std::pair<std::string, uint8_t>> Accepting(const TBytes& AFile, const std::string& AName) {
  // Runs Detect of every registered class whose name begins with "TCvBBCMicro"; find(...) != 0
  // skips names that only contain it later. The result keeps registry order and pairs each
  // accepting class with its detect flag bits; readers that return an empty result are left out.
  RegisterReaders();
  TExactSource source(AFile, AName);
  std::vector<std::pair<std::string, uint8_t>> result;
  for (const TCvSourceEngineClass& c : SourceEngineRegistry()) {
    if (c.ClassName.find("TCvBBCMicro") != 0) continue;
    const TCvDetectResult r = c.Detect(*source);
    if (!r.Empty()) result.emplace_back(c.ClassName, r.Bits());
  }
  return result;
}

TEST(BBCMicroFiles, SizesAndExtensionsRankTheReaders) {
  const uint8_t size = uint8_t(F::ExactSize), ext = uint8_t(F::Extension);
  using TList = std::vector<std::pair<std::string, uint8_t>>;
  // A 20484-byte mode 1 file whose fourth palette byte is 8; the expected list is empty, so no
  // reader may accept it.
  TBytes palette(20484, 0);
  palette[3] = 8;
  TBytes attr(20512, 0);
  // The first 32 bytes become 16 two-byte entries, each numbered in the high nibble of its first
  // byte (0x00, 0x10, … 0xF0). The copy below renumbers entry 5 as 4, so index 5 is missing and 4
  // appears twice.
  for (int32_t i = 0; i < 16; ++i) attr[2 * size_t(i)] = uint8_t(i << 4);
  TBytes attrMissing = attr;
  attrMissing[2 * 5] = uint8_t(4 << 4);
  const struct {
    const char* Name;
    TBytes File;
    const char* FileName;
    TList Expected;
  } cases[] = {
      {"20480 as .bb2", TBytes(20480, 0), "p.bb2",
       {{"TCvBBCMicro0Engine", size}, {"TCvBBCMicro1Engine", size}, {"TCvBBCMicro2Engine", uint8_t(size | ext)}}},
      {"21248 bytes", TBytes(21248, 0), "p.bb1", {{"TCvBBCMicro1Engine", uint8_t(size | ext)}}},
      {"palette byte 8", palette, "p.bb1", {}},
      {"NuLA attribute", attr, "p.nu1", {{"TCvBBCMicro1NulaAttrEngine", uint8_t(F::Content) | size | ext}}},
      {"NuLA attribute missing an index", attrMissing, "p.nu1", {}},
  };
  // A 20480-byte file is accepted by size alone by modes 0, 1 and 2, and only the reader matching
  // .bb2 adds the extension bit. 21248 = 20480 + 768 is accepted only by mode 1.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Accepting(c.File, c.FileName), c.Expected);
  }
}

// Bypasses the registry and builds reader E directly; the file must still pass E's own Detect.
template <class E>
std::unique_ptr<TCvBitmap> Open(const TBytes& AFile, const std::string& AName) {
  TExactSource source(AFile, AName);
  EXPECT_FALSE(E::Detect(*source).Empty());
  return MakeReader<E>(*source)->Load();
}

TCvStdRGBColor Std(uint32_t ARGB) { return {uint8_t(ARGB >> 16), uint8_t(ARGB >> 8), uint8_t(ARGB)}; }

TEST(BBCMicroFiles, ModeOnePaletteBytesAndPreamble) {
  TBytes withPalette(20484, 0);
  const uint8_t inks[4] = {0, 1, 3, 7};
  for (size_t i = 0; i < 4; ++i) withPalette[i] = inks[i];
  // The first byte of the screen: pixels 0..3 take pens 0, 1, 2, 3 (bit 7 - l
  // the high bit, bit 3 - l the low one).
  withPalette[4] = 0x35;
  // Palette bytes 0 to 3 hold physical inks 0, 1, 3 and 7, so pens 0 to 3 read back as black, red,
  // yellow and white.
  const auto bitmap = Open<R::TCvBBCMicro1Engine>(withPalette, "p.bb1");
  const std::vector<uint32_t> expected = {0x000000, 0xFF0000, 0xFFFF00, 0xFFFFFF};
  for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(bitmap->GetStdRGB(x, 0), Std(expected[size_t(x)])) << x;

  // 768 leading bytes of 0xFF followed by a zero screen. With no palette bytes the default black,
  // red, yellow and white apply. Pixel 0 staying black shows that the 0xFF bytes are not read as
  // screen. Byte 768 + 8 sets both bits of pen 2 at pixels 4 to 7, which read as yellow.
  TBytes preambled(21248, 0xFF);
  for (size_t i = 768; i < preambled.size(); ++i) preambled[i] = 0;
  preambled[768 + 8] = 0xF0;  // column 1, line 0: four pixels of pen 2
  const auto fromPreamble = Open<R::TCvBBCMicro1Engine>(preambled, "p.bb1");
  EXPECT_EQ(fromPreamble->GetStdRGB(0, 0), Std(0x000000));
  EXPECT_EQ(fromPreamble->GetStdRGB(4, 0), Std(0xFFFF00));
}

TEST(BBCMicroFiles, ModeTwoFullByteIsTwoWhitePixels) {
  TBytes file(20480, 0);
  // Each mode 2 byte holds two pixels, so column 3 covers x = 6 and 7. All bits set would give
  // value 15, yet the test expects index 7 and white, so the bit worth 8 does not enter the index.
  file[8 * 3 + 1] = 0xFF;  // column 3, line 1
  const auto bitmap = Open<R::TCvBBCMicro2Engine>(file, "p.bb2");
  EXPECT_EQ(bitmap->GetPixel(6, 1), 7);
  EXPECT_EQ(bitmap->GetPixel(7, 1), 7);
  EXPECT_EQ(bitmap->GetStdRGB(6, 1), Std(0xFFFFFF));
  EXPECT_EQ(bitmap->GetPixel(6, 0), 0);
}

// ---------------------------------------------------------------------------
// LdPic, from a small encoder written after the format's description

struct TBitWriter {
  TBytes Bytes;
  int32_t Used = 8;  // bits of the last byte taken
  // Bits are packed from the most significant end of each byte. Used starts at 8, so the first bit
  // opens a new zero byte; a last byte left partly filled keeps zero bits below.
  void Bit(uint32_t ABit) {
    if (Used == 8) {
      Bytes.push_back(0);
      Used = 0;
    }
    if (ABit) Bytes.back() |= uint8_t(0x80 >> Used);
    ++Used;
  }
  // First bit the least significant.
  void Field(uint32_t AValue, int32_t ABits) {
    for (int32_t i = 0; i < ABits; ++i) Bit((AValue >> i) & 1);
  }
};

// Mirrors the bit order, e.g. 0x01 becomes 0x80 and 0x35 becomes 0xAC.
uint8_t Reversed(uint8_t AByte) {
  uint8_t result = 0;
  for (int32_t i = 0; i < 8; ++i)
    if (AByte & (1 << i)) result |= uint8_t(0x80 >> i);
  return result;
}

// Encoder settings for one picture. The defaults are mode 4, 8-bit values, 8-bit run counts and a
// fill step of 3. Colors[0] = 7 and Colors[1] = 1 are what the tests later expect as white and
// red.
struct TLdPic {
  uint8_t Mode = 4;
  uint8_t ValueBits = 8;
  uint8_t RunBits = 8;
  uint8_t Step = 3;
  std::array<uint8_t, 16> Colors{7, 1, 2, 3, 4, 5, 6, 0, 1, 1, 1, 1, 1, 1, 1, 1};

  // Modes 0 to 2 take 20480 screen bytes and the rest 10240.
  int32_t ScreenSize() const { return Mode <= 2 ? 20480 : 10240; }
  // The offsets in the order the values fill them.
  std::vector<int32_t> Order() const {
    std::vector<int32_t> order;
    for (int32_t start = Step - 1; start >= 0; --start)
      for (int32_t at = start; at < ScreenSize(); at += Step) order.push_back(at);
    return order;
  }
  // Twelve bytes: value bits, mode, eight colour bytes, step and run bits. The colour bytes go
  // from pair 7 down to pair 0, each packing Colors[2i] high and Colors[2i+1] low, so the 7,1 pair
  // ends up in byte 9. Every byte is then stored bit-reversed.
  TBytes Header() const {
    TBytes h = {ValueBits, Mode};
    for (int32_t i = 7; i >= 0; --i) h.push_back(uint8_t((Colors[size_t(2 * i)] << 4) | Colors[size_t(2 * i + 1)]));
    h.push_back(Step);
    h.push_back(RunBits);
    for (uint8_t& b : h) b = Reversed(b);
    return h;
  }
  // Values in fill order, each run as long as the run field allows.
  void Runs(TBitWriter& AOut, const std::vector<uint8_t>& AValues) const {
    // Each token is a 0 flag and a value, or a 1 flag, a RunBits-wide count and a value. Runs are
    // capped at 2^RunBits − 1, so 20480 equal values with 8-bit counts take 80 runs of 255 and one
    // of 80.
    for (size_t i = 0; i < AValues.size();) {
      size_t n = 1;
      while (i + n < AValues.size() && AValues[i + n] == AValues[i] && n < (1u << RunBits) - 1) ++n;
      if (n == 1) AOut.Bit(0);
      else {
        AOut.Bit(1);
        AOut.Field(uint32_t(n), RunBits);
      }
      AOut.Field(AValues[i], ValueBits);
      i += n;
    }
  }
  // The header is written whole and the bit stream follows it; the stream's last byte is padded
  // with zero bits.
  TBytes File(const std::vector<uint8_t>& AValues) const {
    TBitWriter out;
    Runs(out, AValues);
    TBytes file = Header();
    file.insert(file.end(), out.Bytes.begin(), out.Bytes.end());
    return file;
  }
};

bool LdPicAccepted(const TBytes& AFile, const std::string& AName) {
  TExactSource source(AFile, AName);
  return !R::TCvBBCMicroLdPicEngine::Detect(*source).Empty();
}

TEST(BBCMicroLdPic, WholePictureDecodesInItsColumnOrder) {
  TLdPic pic;  // mode 4, step 3
  const std::vector<int32_t> order = pic.Order();
  std::vector<uint8_t> values;
  // Offsets whose at/16 is a multiple of 3 get 0xFF and the others at × 7 cut to a byte, so runs
  // and single values both occur. Offset 0 gets 0xFF.
  for (int32_t at : order) values.push_back(uint8_t(at / 16 % 3 == 0 ? 0xFF : at * 7));
  const TBytes file = pic.File(values);
  TExactSource source(file, "any.name");
  // Only content and exact size are expected; "any.name" supplies no extension bit.
  ASSERT_EQ(R::TCvBBCMicroLdPicEngine::Detect(*source), F::Content | F::ExactSize);
  auto reader = MakeReader<R::TCvBBCMicroLdPicEngine>(*source);
  EXPECT_EQ(reader->GetDescription(), "BBC Micro 320x256x1 LdPic Mode 4 image");
  const auto bitmap = reader->Load();
  std::vector<uint8_t> screen(size_t(pic.ScreenSize()));
  // Rebuilds the screen the encoder described by putting each value at its fill offset. The pixel
  // check then reads mode 4 memory as 8-byte cells, 40 to a character row, with x % 8 = 0 at bit
  // 7.
  for (size_t i = 0; i < order.size(); ++i) screen[size_t(order[i])] = values[i];
  int32_t mismatches = 0;
  for (int32_t y = 0; y < 256; ++y)
    for (int32_t x = 0; x < 320; ++x) {
      const uint8_t b = screen[size_t(((y / 8) * 40 + x / 8) * 8 + y % 8)];
      if (bitmap->GetPixel(x, y) != ((b >> (7 - x % 8)) & 1)) ++mismatches;
    }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(bitmap->GetStdRGB(0, 0), Std(0xFF0000));  // a set bit: the second colour, 1 (red)
}

TEST(BBCMicroLdPic, EndsAndCutsDecideTheMatch) {
  TLdPic pic;
  // With step 1 the values fill the screen in plain order, so a cut after N values covers exactly
  // the first N offsets.
  pic.Mode = 1;  // L = 80
  pic.Step = 1;
  const std::vector<uint8_t> whole(20480, 0x5A);
  const TBytes exact = pic.File(whole);
  TBytes oneMore = exact;
  oneMore.push_back(0);
  // A cut: N values, then a flag whose value the data lack.
  const auto cut = [&](size_t N) {
    TBitWriter out;
    std::vector<uint8_t> values(N);
    for (size_t i = 0; i < N; ++i) values[i] = uint8_t(i);
    pic.Runs(out, values);
    out.Bit(0);
    TBytes file = pic.Header();
    file.insert(file.end(), out.Bytes.begin(), out.Bytes.end());
    return file;
  };
  // One run of 255 that the picture's last 100 values end inside.
  TBitWriter outliving;
  // 20380 ones in runs of at most 255, then one run of 255 twos, of which only 100 fit in the
  // picture.
  pic.Runs(outliving, std::vector<uint8_t>(20480 - 100, 1));
  outliving.Bit(1);
  outliving.Field(255, 8);
  outliving.Field(2, 8);
  TBytes outlivingFile = pic.Header();
  outlivingFile.insert(outlivingFile.end(), outliving.Bytes.begin(), outliving.Bytes.end());
  const struct {
    const char* Name;
    TBytes File;
    const char* FileName;
    bool Accepted;
  } cases[] = {
      {"exact, any name", exact, "p.dat", true},   {"exact, .bbg", exact, "p.bbg", true},
      {"one more byte", oneMore, "p.dat", false},  {"one more byte, .bbg", oneMore, "p.bbg", true},
      {"cut at 160", cut(160), "p.dat", true},     {"cut at 161", cut(161), "p.bbg", false},
      {"run outlives", outlivingFile, "p.bbg", false},
  };
  for (const auto& c : cases) EXPECT_EQ(LdPicAccepted(c.File, c.FileName), c.Accepted) << c.Name;
}

TEST(BBCMicroLdPic, EachModeCutsThePalette) {
  const struct {
    uint8_t Mode;
    int32_t Colors;
  } cases[] = {{0, 2}, {1, 4}, {2, 8}, {4, 2}, {5, 4}};
  // Modes 0 and 4 keep 2 colours, modes 1 and 5 keep 4 and mode 2 keeps 8. In every mode the first
  // two entries are white and red, from Colors[0] = 7 and Colors[1] = 1. Load runs before Palette
  // is read.
  for (const auto& c : cases) {
    TLdPic pic;
    pic.Mode = c.Mode;
    pic.Step = 1;
    const TBytes file = pic.File(std::vector<uint8_t>(size_t(pic.ScreenSize()), 0));
    TExactSource source(file, "p.bbg");
    auto reader = MakeReader<R::TCvBBCMicroLdPicEngine>(*source);
    reader->Load();
    ASSERT_EQ(reader->Palette()->Count(), c.Colors) << int(c.Mode);
    EXPECT_EQ(reader->Palette()->GetStdRGB(0), Std(0xFFFFFF));
    EXPECT_EQ(reader->Palette()->GetStdRGB(1), Std(0xFF0000));
  }
}

}  // namespace BBCMicroReadersTest
