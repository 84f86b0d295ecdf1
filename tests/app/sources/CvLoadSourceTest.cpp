// Load sources: unwrapping of +3DOS, Hobeta and Pack-Ice files (once, then
// detection of the inner file), companion files of the same folder, the size
// limit, and sweeps of truncated and corrupted wrapped files that must never
// read outside the data (run under the sanitizers).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "DepackTestEncoders.h"
#include "SourceEngineTestReaders.h"
#include "app/sources/CvDepack.h"
#include "app/sources/CvSourceEngines.h"

using namespace test_readers;
using ::testing::ElementsAre;
using TBytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

namespace {

void PutLE16(TBytes& ABytes, size_t AOffset, uint32_t AValue) {
  ABytes[AOffset] = uint8_t(AValue);
  ABytes[AOffset + 1] = uint8_t(AValue >> 8);
}
void PutLE32(TBytes& ABytes, size_t AOffset, uint32_t AValue) {
  PutLE16(ABytes, AOffset, AValue & 0xFFFF);
  PutLE16(ABytes, AOffset + 2, AValue >> 16);
}
void PutBE32(TBytes& ABytes, size_t AOffset, uint32_t AValue) {
  for (int i = 0; i < 4; ++i) ABytes[AOffset + size_t(i)] = uint8_t(AValue >> (24 - 8 * i));
}

// A screen for the test readers whose first pixel is set under a bright
// white-on-black attribute. Its last four bytes are 0, so that read as a
// Pack-Ice stream its last word is empty.
TBytes Screen() {
  TBytes bytes(CvTestScreenSize);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + 3);
  bytes[0] = 0x80;
  bytes[6144] = 0x47;
  std::fill(bytes.end() - 4, bytes.end(), 0);
  return bytes;
}

TBytes Plus3Dos(const TBytes& AInner) {
  TBytes file(128 + AInner.size(), 0);
  std::memcpy(file.data(), "PLUS3DOS\x1A\x01\x00", 11);
  PutLE32(file, 11, uint32_t(file.size()));
  file[15] = 3;  // +3 BASIC header: code, its length and load address
  PutLE16(file, 16, uint32_t(AInner.size()));
  PutLE16(file, 18, 16384);
  uint32_t sum = 0;
  for (int i = 0; i < 127; ++i) sum += file[size_t(i)];
  file[127] = uint8_t(sum);
  std::copy(AInner.begin(), AInner.end(), file.begin() + 128);
  return file;
}

void SetHobetaChecksum(TBytes& AFile) {
  uint32_t sum = 0;
  for (uint32_t i = 0; i < 15; ++i) sum += 257 * AFile[i] + i;
  PutLE16(AFile, 15, sum & 0xFFFF);
}

// AName holds the 11 bytes of name, type and start.
TBytes Hobeta(const TBytes& AInner, const char* AName = "screen  C\x00\x40") {
  const uint32_t length = uint32_t(AInner.size());
  const uint32_t occupied = (length + 255) / 256 * 256;
  TBytes file(17 + occupied, 0);
  std::memcpy(file.data(), AName, 11);
  PutLE16(file, 11, length);
  PutLE16(file, 13, occupied);
  SetHobetaChecksum(file);
  std::copy(AInner.begin(), AInner.end(), file.begin() + 17);
  return file;
}

// Pack-Ice (word mode) holding AInner as one literal run. The bits are read
// from the last word downwards: the literal flag, then the run length in
// fields of 1, 2, 2, 3, 8 and 15 bits; the lowest set bit of the last word
// marks where its data bits end. The literal bytes lie below the words.
TBytes PackIce(const TBytes& AInner) {
  std::vector<int> bits = {1};
  uint32_t rest = uint32_t(AInner.size()) - 1;
  for (int width : {1, 2, 2, 3, 8, 15}) {
    const uint32_t max = (1u << width) - 1;
    const uint32_t value = width == 15 ? rest : std::min(rest, max);
    for (int b = width - 1; b >= 0; --b) bits.push_back(int((value >> b) & 1));
    rest -= value;
    if (width == 15 || value != max) break;
  }
  std::vector<uint32_t> words;
  const size_t first = std::min<size_t>(31, bits.size());
  uint32_t word = 1u << (31 - first);
  for (size_t i = 0; i < first; ++i) word |= uint32_t(bits[i]) << (31 - i);
  words.push_back(word);
  for (size_t pos = first; pos < bits.size();) {
    word = 0;
    for (int i = 0; i < 32 && pos < bits.size(); ++i, ++pos) word |= uint32_t(bits[pos]) << (31 - i);
    words.push_back(word);
  }
  // The file is sized once and filled in place.
  TBytes file(12 + AInner.size() + 4 * words.size(), 0);
  std::memcpy(file.data(), "Ice!", 4);
  PutBE32(file, 4, uint32_t(file.size()));
  PutBE32(file, 8, uint32_t(AInner.size()));
  std::copy(AInner.begin(), AInner.end(), file.begin() + 12);
  size_t at = 12 + AInner.size();
  for (size_t i = words.size(); i-- > 0; at += 4) PutBE32(file, at, words[i]);
  return file;
}

// A Hobeta file whose name bytes also form a Pack-Ice header (packed size =
// the whole file, unpacked size 256) that cannot be unpacked.
TBytes IceThenHobeta(const TBytes& AInner) {
  TBytes name(11, 0);
  std::memcpy(name.data(), "Ice!", 4);
  PutBE32(name, 4, uint32_t(17 + AInner.size()));
  name[10] = 1;  // bytes 8..11 (the last one is the Hobeta length's low byte, 0): 256
  return Hobeta(AInner, reinterpret_cast<const char*>(name.data()));
}

// The bytes in a heap block of exactly their size, so that the sanitizer
// sees any read past either end.
class TExactSource {
public:
  explicit TExactSource(const TBytes& ABytes, size_t ASize, const std::string& AName = "wrapped.bin")
      : FData(new uint8_t[std::max<size_t>(ASize, 1)]) {
    std::memcpy(FData.get(), ABytes.data(), ASize);
    FSource = std::make_unique<TCvMemoryLoadSource>(AName, FData.get(), int32_t(ASize));
  }
  explicit TExactSource(const TBytes& ABytes) : TExactSource(ABytes, ABytes.size()) {}
  TCvMemoryLoadSource& operator*() { return *FSource; }
  TCvMemoryLoadSource* operator->() { return FSource.get(); }

private:
  std::unique_ptr<uint8_t[]> FData;
  std::unique_ptr<TCvMemoryLoadSource> FSource;
};

TBytes InnerBytes(const TCvLoadSource& ASource) { return TBytes(ASource.Data(), ASource.Data() + ASource.Size()); }

}  // namespace

TEST(CvLoadSource, UnwrapsOnceAndDetectsTheInnerFile) {
  RegisterTestReaders();
  const TBytes screen = Screen();
  TBytes badPlus3 = Plus3Dos(screen);
  badPlus3[127] ^= 1;
  TBytes longPlus3 = Plus3Dos(screen);
  longPlus3.push_back(0);
  TBytes badHobeta = Hobeta(screen);
  badHobeta[15] ^= 1;
  TBytes zeroHobeta = Hobeta(TBytes(256, 1));
  PutLE16(zeroHobeta, 11, 0);
  SetHobetaChecksum(zeroHobeta);
  const TBytes shortScreen(screen.begin(), screen.begin() + 6000);

  struct TCase {
    const char* Name;
    TBytes File;
    TBytes Inner;  // empty: not unwrapped
    bool Owned;
  };
  const TCase cases[] = {
      {"+3DOS", Plus3Dos(screen), screen, false},
      {"+3DOS with a wrong checksum", badPlus3, {}, false},
      {"+3DOS whose length differs from the file", longPlus3, {}, false},
      {"Hobeta", Hobeta(screen), screen, false},
      {"Hobeta with a wrong checksum", badHobeta, {}, false},
      {"Hobeta of length 0", zeroHobeta, {}, false},
      {"Hobeta of 6000 bytes in 24 sectors", Hobeta(shortScreen), shortScreen, false},
      {"Pack-Ice", PackIce(screen), screen, true},
      {"Pack-Ice that fails, then Hobeta", IceThenHobeta(screen), screen, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TExactSource source(c.File);
    auto list = source->FindEngines();
    if (c.Inner.empty()) {
      EXPECT_EQ(source->Inner(), nullptr);
      EXPECT_EQ(list->GetCount(), 0);
      continue;
    }
    TCvMemoryLoadSource* inner = source->Inner();
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->Name(), "file.dat");
    EXPECT_EQ(inner->Extension(), ".dat");
    EXPECT_EQ(inner->OwnsData(), c.Owned);
    EXPECT_EQ(InnerBytes(*inner), c.Inner);
    if (c.Inner.size() != size_t(CvTestScreenSize)) {
      EXPECT_EQ(list->GetCount(), 0);
      continue;
    }
    // The same readers as for the bare screen, by size alone (".dat" gives no evidence).
    ASSERT_THAT(CandidateNames(*list), ElementsAre("Test A", "Test B"));
    TCvSourceEngine& engine = *list->GetEngine(0);
    EXPECT_EQ(&engine.Source(), inner);
    EXPECT_EQ(engine.Name(), "file.dat");
    EXPECT_EQ(engine.Priority(), 1);
    auto bitmap = engine.Load();
    EXPECT_EQ(bitmap->GetPixel(0, 0), 15);
    EXPECT_EQ(bitmap->GetPixel(1, 0), 8);
  }
}

TEST(CvLoadSource, NoSecondUnwrapping) {
  RegisterTestReaders();
  const TBytes hobeta = Hobeta(Screen());
  TExactSource source(Plus3Dos(hobeta));
  auto list = source->FindEngines();
  EXPECT_EQ(list->GetCount(), 0);
  TCvMemoryLoadSource* inner = source->Inner();
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(InnerBytes(*inner), hobeta);
  EXPECT_EQ(inner->Inner(), nullptr);
  // Asking again neither unwraps again nor replaces the inner file.
  EXPECT_EQ(source->FindEngines()->GetCount(), 0);
  EXPECT_EQ(source->Inner(), inner);
  EXPECT_EQ(inner->Inner(), nullptr);
}

TEST(CvLoadSource, WrapperTests) {
  const TBytes file = Hobeta(Screen());
  EXPECT_TRUE(IsHobetaFile(file.data(), int32_t(file.size())));
  EXPECT_FALSE(IsHobetaFile(file.data(), int32_t(file.size()) - 1));
  EXPECT_FALSE(IsHobetaFile(file.data(), 16));
  const TBytes plus3 = Plus3Dos(Screen());
  EXPECT_TRUE(IsPlus3DosFile(plus3.data(), int32_t(plus3.size())));
  EXPECT_FALSE(IsPlus3DosFile(plus3.data(), 127));
  EXPECT_FALSE(IsPlus3DosFile(nullptr, 0));
}

// Every prefix of every wrapped file: nothing may be unwrapped (the headers'
// lengths no longer agree), and no byte outside the prefix may be read.
TEST(CvLoadSource, TruncationSweepOverTheUnwrappingPaths) {
  RegisterTestReaders();
  const TBytes screen = Screen();
  const TBytes files[] = {Plus3Dos(screen), Hobeta(screen), PackIce(screen), IceThenHobeta(screen),
                          Plus3Dos(Hobeta(screen))};
  for (const TBytes& file : files) {
    for (size_t length = 0; length < file.size(); ++length) {
      TExactSource source(file, length);
      auto list = source->FindEngines();
      ASSERT_EQ(source->Inner(), nullptr) << length;
      // A prefix of exactly a screen's size is a screen to the size-only readers.
      ASSERT_EQ(list->GetCount(), length == size_t(CvTestScreenSize) ? 2 : 0) << length;
    }
  }
}

// Any single changed byte of a +3DOS or Hobeta header breaks its checksum or
// its signature; changed bits of a Pack-Ice stream either fail to unpack or
// unpack to the header's size, never beyond the buffers.
TEST(CvLoadSource, CorruptionSweepOverTheUnwrappingPaths) {
  RegisterTestReaders();
  const TBytes screen = Screen();
  struct THeader {
    TBytes File;
    size_t HeaderSize;
  };
  const THeader headers[] = {{Plus3Dos(screen), 128}, {Hobeta(screen), 17}};
  for (const THeader& h : headers) {
    for (size_t i = 0; i < h.HeaderSize; ++i) {
      for (uint8_t delta : {uint8_t(1), uint8_t(0x80), uint8_t(0xFF)}) {
        TBytes file = h.File;
        file[i] ^= delta;
        TExactSource source(file);
        source->FindEngines();
        ASSERT_EQ(source->Inner(), nullptr) << i;
      }
    }
  }

  TBytes ice = PackIce(screen);
  std::mt19937 random(12345);
  std::vector<size_t> positions;
  for (size_t i = 0; i < 12; ++i) positions.push_back(i);
  for (size_t i = ice.size() - 8; i < ice.size(); ++i) positions.push_back(i);
  for (int k = 0; k < 64; ++k) positions.push_back(12 + random() % screen.size());
  for (size_t i : positions) {
    for (int bit = 0; bit < 8; ++bit) {
      TBytes file = ice;
      file[i] ^= uint8_t(1 << bit);
      TExactSource source(file);
      source->FindEngines();
      if (source->Inner()) {
        ASSERT_TRUE(source->Inner()->OwnsData()) << i;
        ASSERT_LE(source->Inner()->Size(), 64 * 1024 * 1024) << i;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Files of a folder

namespace {

class TTempFolder {
public:
  TTempFolder() {
    std::random_device device;
    FPath = fs::temp_directory_path() / ("cv-load-source-" + std::to_string(device()) + std::to_string(device()));
    fs::create_directories(FPath / "inside");
  }
  ~TTempFolder() {
    std::error_code error;
    fs::remove_all(FPath, error);
  }
  // The folder the tests open files in; its parent holds files it must not reach.
  fs::path Inside() const { return FPath / "inside"; }
  fs::path Outside() const { return FPath; }

private:
  fs::path FPath;
};

void WriteFile(const fs::path& APath, const TBytes& ABytes) {
  std::ofstream stream(APath, std::ios::binary | std::ios::trunc);
  stream.write(reinterpret_cast<const char*>(ABytes.data()), std::streamsize(ABytes.size()));
}

}  // namespace

TEST(CvFileLoadSource, ReadsTheFileAndItsCompanionsIgnoringCase) {
  TTempFolder folder;
  const TBytes picture = {1, 2, 3};
  const TBytes palette = {9, 8, 7, 6};
  WriteFile(folder.Inside() / "Pic.SCR", picture);
  WriteFile(folder.Inside() / "PALETTE.Pal", palette);

  TCvFileLoadSource source(folder.Inside() / "Pic.SCR");
  EXPECT_EQ(source.Name(), "Pic.SCR");
  EXPECT_EQ(source.Extension(), ".scr");
  EXPECT_EQ(InnerBytes(source), picture);
  EXPECT_EQ(source.Folder(), folder.Inside());

  const TCvLoadSourceRec* rec = source.FindCompanion("palette.pal");
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->Name, "palette.pal");  // as asked for
  EXPECT_EQ(rec->Extension, ".pal");
  EXPECT_EQ(TBytes(rec->Data, rec->Data + rec->Size), palette);

  // Read once: later requests in any case are served from memory.
  fs::remove(folder.Inside() / "PALETTE.Pal");
  EXPECT_EQ(source.FindCompanion("Palette.PAL"), rec);
  EXPECT_NE(source.FindCompanion("pic.scr"), nullptr);  // the file itself is cached too

  // A missing file is not remembered: once it exists it is found.
  EXPECT_EQ(source.FindCompanion("later.pal"), nullptr);
  WriteFile(folder.Inside() / "LATER.PAL", palette);
  EXPECT_NE(source.FindCompanion("later.pal"), nullptr);
}

TEST(CvFileLoadSource, RefusesNamesThatLeaveTheFolder) {
  TTempFolder folder;
  WriteFile(folder.Inside() / "pic.scr", {1});
  WriteFile(folder.Outside() / "x", {2});
  fs::create_directories(folder.Inside() / "sub");
  WriteFile(folder.Inside() / "sub" / "y", {3});
  TCvFileLoadSource source(folder.Inside() / "pic.scr");
  for (const char* name : {"../x", "..", "..\\x", "sub/y", "sub\\y", "/etc/hostname", "", "sub", "x..y"})
    EXPECT_EQ(source.FindCompanion(name), nullptr) << name;
  // A memory source has no folder and no companions.
  TCvMemoryLoadSource memory("pic.scr", nullptr, 0);
  EXPECT_EQ(memory.FindCompanion("pic.scr"), nullptr);
}

TEST(CvFileLoadSource, FilesOfTenMebibytesOrMoreAreNotRead) {
  TTempFolder folder;
  const fs::path large = folder.Inside() / "large.bin";
  const fs::path fits = folder.Inside() / "fits.bin";
  WriteFile(large, {});
  WriteFile(fits, {});
  fs::resize_file(large, 10485760);
  fs::resize_file(fits, 10485759);

  TCvFileLoadSource tooLarge(large);
  EXPECT_EQ(tooLarge.Size(), 0);
  EXPECT_EQ(tooLarge.Name(), "");
  TCvFileLoadSource read(fits);
  EXPECT_EQ(read.Size(), 10485759);
  EXPECT_EQ(read.FindCompanion("large.bin"), nullptr);

  TCvFileLoadSource missing(folder.Inside() / "missing.bin");
  EXPECT_EQ(missing.Size(), 0);
}

TEST(CvFileLoadSource, AFileNoReaderTakesIsAnUnknownImageType) {
  RegisterTestReaders();
  TTempFolder folder;
  WriteFile(folder.Inside() / "unknown.bin", TBytes(100, 0));
  WriteFile(folder.Inside() / "empty.scr", {});
  WriteFile(folder.Inside() / "wrapped.bin", Hobeta(Screen()));

  for (const char* name : {"unknown.bin", "empty.scr", "missing.scr"}) {
    std::unique_ptr<TCvFileLoadSource> source;
    try {
      FindNativeEngines(folder.Inside() / name, source);
      ADD_FAILURE() << name;
    } catch (const EUnknownImageType& e) {
      EXPECT_EQ(e.Message(), "Unknown image type");
    }
  }
  std::unique_ptr<TCvFileLoadSource> source;
  auto list = FindNativeEngines(folder.Inside() / "wrapped.bin", source);
  EXPECT_THAT(CandidateNames(*list), ElementsAre("Test A", "Test B"));
  EXPECT_EQ(&list->GetEngine(0)->Source(), source->Inner());
}

TEST(CvLoadSource, Extensions) {
  struct TCase {
    const char* Name;
    const char* Extension;
    const char* Compound;
  };
  const TCase cases[] = {{"pic.flash.SCR", ".scr", ".flash"}, {"PIC.SCR", ".scr", ""},       {"noext", "", ""},
                         {"dir.d/noext", "", ""},               {"a.b.c.d", ".d", ".c"},       {"name.", ".", ""},
                         {"КАРТИНКА.ЭКР", ".экр", ""},          {"Été.ÉCRAN", ".écran", ""}};
  for (const TCase& c : cases) {
    TCvMemoryLoadSource source(c.Name, nullptr, 0);
    EXPECT_EQ(source.Extension(), c.Extension) << c.Name;
    EXPECT_EQ(source.CompoundExtension(), c.Compound) << c.Name;
  }
}

TEST(CvLoadSource, APackIceFileUnpackingToMoreThanAFileThatIsReadIsNotUnwrapped) {
  // Zeros: a literal run of 1040 bytes, then copies of 1033 bytes from just
  // above, until the unpacked file is as large as a file that is not read.
  const uint32_t copies = uint32_t((CvMaxLoadSourceSize - 1040 + 1032) / 1033);
  depack_test::TBackwardWriter writer(4, true);
  writer.Bit(1);
  depack_test::IceLiteralCount(writer, 1040);
  writer.Literal(TBytes(1040, 0));
  for (uint32_t i = 0; i < copies; ++i) {
    if (i > 0) writer.Bit(0);
    depack_test::IceCopy(writer, 1033 - 2, 0);
  }
  const uint32_t unpacked = 1040 + copies * 1033;
  ASSERT_GE(unpacked, CvMaxLoadSourceSize);
  const TBytes file = depack_test::IceFile(false, writer.Finish(), unpacked);
  ASSERT_LT(file.size(), 64u * 1024u);
  // The stream itself is sound.
  {
    std::vector<uint8_t> out(unpacked);
    TCvBackwardBitReader reader;
    ASSERT_TRUE(DepackIce(reader, file.data(), int32_t(file.size()), out.data(), int32_t(unpacked)));
  }
  TCvMemoryLoadSource source("big.ice", file.data(), int32_t(file.size()));
  EXPECT_EQ(source.FindEngines(TCvSourceEngineClassList{})->GetCount(), 0);
  EXPECT_EQ(source.Inner(), nullptr);
}
