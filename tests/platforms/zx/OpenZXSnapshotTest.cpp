// Readers of ZX tapes, snapshots and recordings. The fixtures of
// tests/data/zx (see make-fixtures.py there) hold one of two screen patterns
// that the tests rebuild in code: the normal screen (RAM bank 5) and, in
// the 128K files, a shadow screen (bank 7) that the paging register shows.
// One table walks the files and the cases of the formats, damaged variants
// included; then every truncation and seeded mutations of every fixture.
#include <gtest/gtest.h>
#include <sanitizer/asan_interface.h>  // poisoning is a no-op without AddressSanitizer

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "OpenTestSupport.h"
#include "platforms/zx/CvOpenPlatformZXScreens.h"
#include "platforms/zx/CvOpenPlatformZXSnapshot.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace open_zx_snapshot_test {

using namespace open_test;
using namespace CvOpenPlatformZxSpectrumSnapshot;
using CvOpenPlatformZxSpectrumScreens::TCvZxSpectrumBWEngine;
using CvOpenPlatformZxSpectrumScreens::TCvZxSpectrumColorEngine;

namespace {

// The two patterns of make-fixtures.py, the normal one as a black-and-white
// screen, and the normal one whose first five bytes are 0.
enum class TScreen : uint8_t { None, Normal, Shadow, BlackWhite, ZerosFirst };

// Builds the screen bytes a fixture is expected to hold. Normal works in 32-byte rows grouped in
// fours: the first row of each group is all 0xED, which the Z80 run coding must escape; the second
// holds its row number; the others hold mixed values. For example, i = 32 is band 1 and gives 1,
// and i = 100 is band 3 and gives uint8_t(1300) = 20. None, BlackWhite and ZerosFirst start from
// Normal too.
TBytes PatternScreen(TScreen AScreen) {
  TBytes screen(6912);
  for (size_t i = 0; i < screen.size(); ++i) {
    if (AScreen == TScreen::Shadow) {
      // Every third group of 48 bytes is zero, so the shadow pattern differs from the normal one
      // at almost every offset.
      screen[i] = (i / 48) % 3 == 0 ? 0 : uint8_t(i * 29 + 7);
    } else {
      const size_t band = (i / 32) % 4;
      screen[i] = band == 0 ? 0xED : band == 1 ? uint8_t(i / 32) : uint8_t(i * 13 + (i >> 8));
    }
  }
  // Only the 6144 pixel bytes are kept, with no attribute bytes, matching the size the
  // black-and-white reader takes.
  if (AScreen == TScreen::BlackWhite) screen.resize(6144);
  // Five zeros give the leading run that the hand-built version 1 Z80 file packs as 0xED 0xED 5 0.
  if (AScreen == TScreen::ZerosFirst) std::fill(screen.begin(), screen.begin() + 5, 0);
  return screen;
}

// Reads a fixture from the zx data directory. An unopened file records a failure but lets the test
// go on with an empty byte vector.
TBytes Fixture(const std::string& AName) {
  std::ifstream file(std::string(CV_TEST_DATA_DIR) + "/zx/" + AName, std::ios::binary);
  EXPECT_TRUE(file) << AName;
  return TBytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Writes a little-endian 32-bit value, so 0x12345678 becomes 78 56 34 12. at() throws rather than
// writing past the end of the file.
void PutLong(TBytes& AFile, size_t AOffset, uint32_t AValue) {
  for (int i = 0; i < 4; ++i) AFile.at(AOffset + size_t(i)) = uint8_t(AValue >> (8 * i));
}

// Writes a little-endian 16-bit value, low byte first.
void PutWord(TBytes& AFile, size_t AOffset, uint16_t AValue) {
  AFile.at(AOffset) = uint8_t(AValue);
  AFile.at(AOffset + 1) = uint8_t(AValue >> 8);
}

// Returns the offset of the first occurrence of a tag. On a miss it records a failure and returns
// the file's size.
size_t Find(const TBytes& AFile, const std::string& ATag) {
  const auto it = std::search(AFile.begin(), AFile.end(), ATag.begin(), ATag.end());
  EXPECT_NE(it, AFile.end()) << ATag;
  return size_t(it - AFile.begin());
}

// Joins the parts in order into one byte vector.
TBytes Concat(std::initializer_list<TBytes> AParts) {
  TBytes result;
  for (const TBytes& part : AParts) result.insert(result.end(), part.begin(), part.end());
  return result;
}

// Z80 run-length coding as the format describes it: runs of five or more,
// and every 0xED, as 0xED 0xED count value.
TBytes PackZ80(const TBytes& AData) {
  // Each step emits either one literal byte or one four-byte run. A run is capped at 255 because
  // its count is a single byte.
  TBytes out;
  for (size_t i = 0; i < AData.size();) {
    size_t run = 1;
    while (i + run < AData.size() && run < 255 && AData[i + run] == AData[i]) ++run;
    // A lone 0xED is also written as a run of one (ED ED 01 ED), so no literal 0xED is left for a
    // reader to mistake for the start of a run. Five zeros become ED ED 05 00, while four zeros
    // stay four literal bytes.
    if (run >= 5 || AData[i] == 0xED) {
      out.insert(out.end(), {0xED, 0xED, uint8_t(run), AData[i]});
      i += run;
    } else {
      out.push_back(AData[i++]);
    }
  }
  return out;
}

// Ten bytes: the TZX signature, its 0x1A marker and the version bytes 1 and 20. The cases put
// these before blocks taken from byte 10 of a fixture onward.
const TBytes CvTzxHeader = {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20};

// Builds an SZX RAMP block: the tag, a 32-bit size, two flag bytes, the page byte at offset 10,
// then the data. The flags stay zero, so the page is stored rather than compressed.
TBytes SzxRamp(uint8_t APage, const TBytes& AData) {
  TBytes block = {'R', 'A', 'M', 'P', 0, 0, 0, 0, 0, 0, APage};
  // The size counts the two flag bytes and the page byte as well as the data, so a full 6912-byte
  // page declares 6915.
  PutLong(block, 4, uint32_t(3 + AData.size()));
  return Concat({block, AData});
}

// The eight-byte SZX header, so the first block's tag sits at offset 8 and its size at offset 12,
// where szxFirstSize writes.
const TBytes CvSzxHeader = {'Z', 'X', 'S', 'T', 1, 4, 1, 0};

// The screen reader at the bottom of a chain of container readers.
const TCvSourceEngine* ScreenReader(const TCvSourceEngine* AEngine) {
  // Unwraps container readers until it reaches one with no inner engine. A plain screen reader is
  // returned as it is.
  while (const auto* outer = dynamic_cast<const TCvSourceEngineWithSubEngine*>(AEngine))
    AEngine = outer->InnerEngine();
  return AEngine;
}

// The bytes of the screen a container reader found.
TBytes FoundScreen(const TCvSourceEngine& AEngine) {
  // The bytes come from the innermost reader's source, which every matching case expects to be
  // named screen.scr.
  const TCvLoadSource& source = ScreenReader(&AEngine)->Source();
  return TBytes(source.Data(), source.Data() + source.Size());
}

// The picture of a screen pattern as the plain screen reader shows it.
std::unique_ptr<TCvBitmap> PatternPicture(TScreen AScreen) {
  const TBytes screen = PatternScreen(AScreen);
  // The pattern is wrapped as a .scr file in memory, so the picture comes from the plain screen
  // readers with no container involved.
  TCvMemoryLoadSource source("pattern.scr", screen.data(), int32_t(screen.size()));
  // The 6144-byte black-and-white pattern needs the black-and-white reader; every other pattern,
  // None included, is a full 6912-byte colour screen.
  auto reader = AScreen == TScreen::BlackWhite ? MakeReader<TCvZxSpectrumBWEngine>(source)
                                               : MakeReader<TCvZxSpectrumColorEngine>(source);
  return reader->Load();
}

TCvSourceEngineClassList ContainerReaders() {
  // Only the seven container readers take part in the sweep tests, so a truncated file is never
  // matched by a plain screen reader instead.
  return {SourceEngineClass<TCvZxSpectrumTAPEngine>("TCvZxSpectrumTAPEngine"),
          SourceEngineClass<TCvZxSpectrumTZXEngine>("TCvZxSpectrumTZXEngine"),
          SourceEngineClass<TCvZxSpectrumSZXEngine>("TCvZxSpectrumSZXEngine"),
          SourceEngineClass<TCvZxSpectrumRZXEngine>("TCvZxSpectrumRZXEngine"),
          SourceEngineClass<TCvZxSpectrumSPEngine>("TCvZxSpectrumSPEngine"),
          SourceEngineClass<TCvZxSpectrumSNAEngine>("TCvZxSpectrumSNAEngine"),
          SourceEngineClass<TCvZxSpectrumZ80Engine>("TCvZxSpectrumZ80Engine")};
}

// The fixtures, each with the screen it holds.
struct TFixtureFile {
  const char* Name;
  // None marks a fixture that the truncation sweep expects no container reader to take at any
  // length.
  TScreen Screen;
};

const TFixtureFile CvFixtureFiles[] = {
    {"screen.tap", TScreen::Normal},       {"bw.tap", TScreen::BlackWhite},
    {"screen.tzx", TScreen::Normal},       {"custom.tzx", TScreen::Normal},
    {"emulation.tzx", TScreen::None},      {"sna48.szx", TScreen::Normal},
    {"sna48-raw.szx", TScreen::Normal},    {"sna128.szx", TScreen::Shadow},
    {"sna128-raw.szx", TScreen::Shadow},   {"z80-48.rzx", TScreen::Normal},
    {"z80-128-raw.rzx", TScreen::Shadow},  {"sna48.rzx", TScreen::Normal},
    {"empty.rzx", TScreen::None},          {"screen.sp", TScreen::Normal},
    {"sna48.sna", TScreen::Normal},        {"sna128.sna", TScreen::Normal},
    {"sna48.z80", TScreen::Normal},        {"sna48-raw.z80", TScreen::Normal},
    {"sna128.z80", TScreen::Shadow},       {"sna128-raw.z80", TScreen::Shadow},
};

struct TCase {
  // Label is used only for SCOPED_TRACE output.
  const char* Label;
  // The file is built on demand, so each case reads or makes its own copy and a patch never
  // affects another case.
  std::function<TBytes()> File;
  std::string Name;
  // Compared through std::type_index against the dynamic type of the first matched reader.
  const std::type_info* Class;  // null: no reader takes the file
  TScreen Screen;
  // The expected detection priority. The cases give 13 for a reader's own extension, 9 for another
  // extension, and 0 where no reader is expected.
  int32_t Priority;
};

template <class T>
const std::type_info* Reader() {
  // The address of the type_info object stands for the reader class; the test dereferences it to
  // compare types.
  return &typeid(T);
}

std::function<TBytes()> File(const char* AName, std::function<void(TBytes&)> APatch = nullptr) {
  // The fixture is read again on every call and the patch applied to that fresh copy. AName is
  // kept as a pointer, so it must outlive the lambda; string literals do.
  return [AName, APatch] {
    TBytes file = Fixture(AName);
    if (APatch) APatch(file);
    return file;
  };
}

std::vector<TCase> Cases() {
  // The normal pattern that the hand-built TZX, SZX and Z80 files carry.
  const TBytes normal = PatternScreen(TScreen::Normal);
  auto tap = Reader<TCvZxSpectrumTAPEngine>();
  auto tzx = Reader<TCvZxSpectrumTZXEngine>();
  auto szx = Reader<TCvZxSpectrumSZXEngine>();
  auto rzx = Reader<TCvZxSpectrumRZXEngine>();
  auto sp = Reader<TCvZxSpectrumSPEngine>();
  auto sna = Reader<TCvZxSpectrumSNAEngine>();
  auto z80 = Reader<TCvZxSpectrumZ80Engine>();
  const TScreen N = TScreen::Normal, S = TScreen::Shadow, none = TScreen::None;

  // A TZX block that starts with its 32-bit length, before the tape's blocks.
  auto tzxWithLengthBlock = [](uint32_t ALength) {
    // Inserts a block of id 0x19 with only a length field between the TZX header and the fixture's
    // blocks. The fixture's own header is skipped by starting at byte 10.
    return [ALength] {
      const TBytes tape = Fixture("screen.tzx");
      TBytes block = {0x19, 0, 0, 0, 0};
      PutLong(block, 1, ALength);
      return Concat({CvTzxHeader, block, TBytes(tape.begin() + 10, tape.end())});
    };
  };
  // The inserted block is followed by the fixture's size minus 10 bytes, so this length reaches
  // one byte past the end of the file.
  const uint32_t tzxPastEnd = uint32_t(Fixture("screen.tzx").size() - 10) + 1;
  // The 32-bit size of the first SZX block (the creator) and of the first RZX block.
  auto szxFirstSize = [](uint32_t ASize) { return [ASize](TBytes& AFile) { PutLong(AFile, 12, ASize); }; };
  // The RZX header takes 10 bytes, so the first block's id is at offset 10 and its 32-bit length
  // at offset 11. That length counts from the id, which is why the past-end case uses size - 10 +
  // 1.
  auto rzxFirstLength = [](uint32_t ALength) { return [ALength](TBytes& AFile) { PutLong(AFile, 11, ALength); }; };
  // The first memory block of a Z80 version 3 file and its length word.
  auto z80FirstBlock = [](const TBytes& AFile) { return size_t(32 + AFile[30] + 256 * AFile[31]); };

  // Each entry lists a label, a file, the name it is opened under, the expected reader class, the
  // screen it holds and the priority.
  return {
      // Tapes.
      {"TAP: program, its 300-byte data, then the screen as code", File("screen.tap"), "game.tap", tap, N, 13},
      {"TAP: a 6144-byte block is a black-and-white screen", File("bw.tap"), "bw.tap", tap, TScreen::BlackWhite, 13},
      {"TAP: any other extension", File("screen.tap"), "game.bin", nullptr, none, 0},
      {"TAP: a bad checksum ends the walk before the screen",
       File("screen.tap", [](TBytes& f) { f[21 + 2 + 1] ^= 0xFF; }), "game.tap", nullptr, none, 0},
      {"TAP: a flag byte other than 0 and 255 ends the walk",
       File("screen.tap", [](TBytes& f) { f[2] = 7, f[20] ^= 7; }), "game.tap", nullptr, none, 0},
      {"TAP: a block length past the end",
       File("screen.tap", [](TBytes& f) { PutWord(f, 0, uint16_t(f.size() - 2 + 1)); }), "game.tap", nullptr, none, 0},
      {"TZX: standard speed blocks", File("screen.tzx"), "game.tzx", tzx, N, 13},
      {"TZX: signature ending in 0x00", File("screen.tzx", [](TBytes& f) { f[7] = 0; }), "game.tzx", tzx, N, 13},
      {"TZX: other extension", File("screen.tzx"), "game.bin", tzx, N, 9},
      {"TZX: a screen block whose flag byte is 0",
       File("screen.tzx", [](TBytes& f) { f[f.size() - 6914] = 0; }), "game.tzx", tzx, N, 13},
      {"TZX: custom info (a loading screen) and glue blocks are stepped over", File("custom.tzx"), "game.tzx", tzx,
       N, 13},
      {"TZX: a 0x34 block ends the walk", File("emulation.tzx"), "game.tzx", nullptr, none, 0},
      {"TZX: turbo speed block",
       [normal] {
         // A turbo-speed block is an id and 18 bytes, all left zero except the data length.
         TBytes turbo(19, 0);
         turbo[0] = 0x11;
         // Only the low two bytes of the 24-bit length are set: 6914 = 0x1B02 gives 0x02 and 0x1B.
         // That is one flag byte, 6912 screen bytes and one checksum byte.
         turbo[16] = uint8_t(6914), turbo[17] = uint8_t(6914 >> 8);
         // The data that follows is flag 0xFF, the screen and a trailing 0.
         return Concat({CvTzxHeader, turbo, {0xFF}, normal, {0}});
       },
       "game.tzx", tzx, N, 13},
      {"TZX: a screen block missing its last screen byte",
       [normal] {
         // A standard-speed block: the id, a zero pause word, the length 6914, then the flag 0xFF
         // as the first data byte.
         const TBytes block = {0x10, 0, 0, uint8_t(6914), uint8_t(6914 >> 8), 0xFF};
         // With 6911 screen bytes and no checksum, the data falls two bytes short of the declared
         // length.
         return Concat({CvTzxHeader, block, TBytes(normal.begin(), normal.end() - 1)});
       },
       "game.tzx", nullptr, none, 0},
      {"TZX: a 32-bit length of $FFFFFFFF", tzxWithLengthBlock(0xFFFFFFFF), "game.tzx", nullptr, none, 0},
      {"TZX: a 32-bit length one past the end", tzxWithLengthBlock(tzxPastEnd), "game.tzx", nullptr, none, 0},
      {"TZX: a 32-bit length of 0", tzxWithLengthBlock(0), "game.tzx", tzx, N, 13},
      // SZX.
      {"SZX: 48K, compressed page 5", File("sna48.szx"), "game.szx", szx, N, 13},
      {"SZX: 48K, page 5 stored", File("sna48-raw.szx"), "game.szx", szx, N, 13},
      {"SZX: 128K with the shadow screen shown, compressed page 7", File("sna128.szx"), "game.szx", szx, S, 13},
      {"SZX: 128K with the shadow screen shown, page 7 stored", File("sna128-raw.szx"), "game.szx", szx, S, 13},
      {"SZX: other extension", File("sna48.szx"), "game.bin", szx, N, 9},
      {"SZX: without the paging block page 5 is shown",
       File("sna128.szx", [](TBytes& f) { f[Find(f, "SPCR")] = 'X'; }), "game.szx", szx, N, 13},
      {"SZX: a stored page 5 of 6911 bytes",
       [normal] { return Concat({CvSzxHeader, SzxRamp(5, TBytes(normal.begin(), normal.end() - 1))}); },
       "game.szx", nullptr, none, 0},
      {"SZX: a stored page 5 of 6912 bytes", [normal] { return Concat({CvSzxHeader, SzxRamp(5, normal)}); },
       "game.szx", szx, N, 13},
      {"SZX: a block size of $FFFFFFFF", File("sna48.szx", szxFirstSize(0xFFFFFFFF)), "game.szx", nullptr, none, 0},
      {"SZX: a block size one past the end",
       File("sna48.szx", [](TBytes& f) { PutLong(f, 12, uint32_t(f.size() - 16 + 1)); }), "game.szx", nullptr, none,
       0},
      {"SZX: a compressed page 5 whose size runs past the end is inflated from the bytes present",
       File("sna48.szx",
            [](TBytes& f) {
              // Confirms that the first RAMP block is page 5 before its size is set to 0xFFFFFFFF.
              // ASSERT inside a void lambda only returns from the lambda.
              const size_t ramp = Find(f, "RAMP");
              ASSERT_EQ(f[ramp + 10], 5);
              // The size field sits four bytes after the RAMP tag.
              PutLong(f, ramp + 4, 0xFFFFFFFF);
            }),
       "game.szx", szx, N, 13},
      {"SZX: a damaged compressed page",
       File("sna48.szx", [](TBytes& f) { f[Find(f, "RAMP") + 11] ^= 0xFF; }), "game.szx", nullptr, none, 0},
      // RZX.
      {"RZX: compressed Z80 of 48K", File("z80-48.rzx"), "game.rzx", rzx, N, 13},
      {"RZX: stored Z80 of 128K", File("z80-128-raw.rzx"), "game.rzx", rzx, S, 13},
      {"RZX: stored SNA of 48K", File("sna48.rzx"), "game.rzx", rzx, N, 13},
      {"RZX: no snapshot", File("empty.rzx"), "game.rzx", nullptr, none, 0},
      {"RZX: the snapshot is an external file",
       File("sna48.rzx", [](TBytes& f) { f[Find(f, "sna") - 4] |= 1; }), "game.rzx", nullptr, none, 0},
      {"RZX: a snapshot kind other than SNA and Z80",
       File("sna48.rzx", [](TBytes& f) { f[Find(f, "sna") + 1] = 'z'; }), "game.rzx", nullptr, none, 0},
      {"RZX: a compressed snapshot declaring 4 GiB",
       File("z80-48.rzx", [](TBytes& f) { PutLong(f, Find(f, "Z80") + 4, 0xFFFFFFFF); }), "game.rzx", nullptr,
       none, 0},
      {"RZX: a compressed snapshot declaring one byte more than it holds",
       File("z80-48.rzx",
            [](TBytes& f) {
              // The 32-bit field four bytes after the Z80 tag.
              const size_t at = Find(f, "Z80") + 4;
              // The current value is read back through TCvByteView and written one larger, so the
              // declared size exceeds the bytes present by exactly one.
              PutLong(f, at, TCvByteView(f.data(), int64_t(f.size())).LongWord(int64_t(at)) + 1);
            }),
       "game.rzx", nullptr, none, 0},
      {"RZX: a block length of $FFFFFFFF", File("z80-48.rzx", rzxFirstLength(0xFFFFFFFF)), "game.rzx", nullptr, none,
       0},
      {"RZX: a block length one past the end",
       File("z80-48.rzx", [](TBytes& f) { PutLong(f, 11, uint32_t(f.size() - 10 + 1)); }), "game.rzx", nullptr, none,
       0},
      // SP and SNA.
      {"SP", File("screen.sp"), "game.sp", sp, N, 13},
      {"SP: other extension", File("screen.sp"), "game.bin", sp, N, 9},
      {"SP: length field not matching the file",
       File("screen.sp", [](TBytes& f) { PutWord(f, 2, 49152); }), "game.sp", nullptr, none, 0},
      {"SNA: 48K", File("sna48.sna"), "game.sna", sna, N, 13},
      {"SNA: 128K with the shadow screen shown still shows bank 5", File("sna128.sna"), "game.sna", sna, N, 13},
      {"SNA: other extension", File("sna48.sna"), "game.bin", nullptr, none, 0},
      {"SNA: one byte short", File("sna48.sna", [](TBytes& f) { f.pop_back(); }), "game.sna", nullptr, none, 0},
      // Z80.
      {"Z80: 48K, compressed pages", File("sna48.z80"), "game.z80", z80, N, 13},
      {"Z80: 48K, stored pages", File("sna48-raw.z80"), "game.z80", z80, N, 13},
      {"Z80: 128K with the shadow screen shown, page 10 compressed", File("sna128.z80"), "game.z80", z80, S, 13},
      {"Z80: 128K with the shadow screen shown, page 10 stored", File("sna128-raw.z80"), "game.z80", z80, S, 13},
      {"Z80: the .slt extension", File("sna48.z80"), "game.slt", z80, N, 13},
      {"Z80: other extension", File("sna48.z80"), "game.bin", nullptr, none, 0},
      {"Z80: hardware mode 4 with bit 3 of port 0x7FFD shows page 10",
       File("sna128.z80", [](TBytes& f) { f[34] = 4; }), "game.z80", z80, S, 13},
      {"Z80: hardware mode 0 shows page 8 whatever the port", File("sna128.z80", [](TBytes& f) { f[34] = 0; }),
       "game.z80", z80, N, 13},
      {"Z80: a block length one past the end",
       File("sna48.z80",
            [z80FirstBlock](TBytes& f) {
              // The first memory block starts right after the extra header whose length word sits
              // at offsets 30 and 31.
              const size_t block = z80FirstBlock(f);
              // A block is a length word, a page byte and its data. The new length asks for one
              // byte more than the data left after those three bytes.
              PutWord(f, block, uint16_t(f.size() - block - 3 + 1));
            }),
       "game.z80", nullptr, none, 0},
      {"Z80: a compressed page expands from its own bytes only",
       File("sna48.z80",
            [z80FirstBlock](TBytes& f) {
              // Page 8 holds the screen; declared 1000 bytes long, its block
              // holds too little of it, while the rest of the packed page
              // still follows in the file.
              size_t block = z80FirstBlock(f);
              // Steps from block to block until the page byte is 8.
              while (f[block + 2] != 8) {
                const size_t length = f[block] + 256 * f[block + 1];
                // A length of 0xFFFF marks a stored 16384-byte page, so that is how far the walk
                // skips.
                block += 3 + (length == 0xFFFF ? 16384 : length);
              }
              // Only this block's length changes; the rest of the packed page stays in the file
              // after it.
              PutWord(f, block, 1000);
            }),
       "game.z80", nullptr, none, 0},
      {"Z80: version 1, compressed, starting with 0xED 0xED 0x05 0x00",
       [normal] {
         // A 30-byte version 1 header. A non-zero program counter marks version 1, and bit 5 of
         // byte 12 marks the memory as compressed.
         TBytes header(30, 0);
         header[6] = 0x00, header[7] = 0x80;  // program counter
         header[12] = 0x20;                   // compressed
         // The memory starts with the screen: an explicit run of five zeros, then the rest of the
         // normal pattern packed by PackZ80.
         return Concat({header, {0xED, 0xED, 5, 0}, PackZ80(TBytes(normal.begin() + 5, normal.end()))});
       },
       "game.z80", z80, TScreen::ZerosFirst, 13},
  };
}

}  // namespace

// Each case is opened under its name against every registered reader, and the best match must be
// the expected container reader. It must find the expected screen bytes, and its picture must
// equal the plain screen reader's picture of that pattern.
TEST(OpenZxSnapshot, FilesOpenOnTheScreenTheyHold) {
  RegisterReaders();
  for (const TCase& c : Cases()) {
    SCOPED_TRACE(c.Label);
    TExactSource source(c.File(), c.Name);
    auto list = source->MatchEngines(SourceEngineRegistry());
    // A case with no class only checks that nothing matched at all.
    if (!c.Class) {
      EXPECT_EQ(list->GetCount(), 0);
      continue;
    }
    ASSERT_GT(list->GetCount(), 0);
    const TCvSourceEngine& reader = *list->GetEngine(0);
    // The first engine in the list is taken as the chosen reader.
    EXPECT_EQ(std::type_index(typeid(reader)), std::type_index(*c.Class));
    EXPECT_EQ(reader.Priority(), c.Priority);
    // The inner reader's source must be named screen.scr whatever the outer file was called.
    EXPECT_EQ(ScreenReader(&reader)->Source().Name(), "screen.scr");
    EXPECT_EQ(FoundScreen(reader), PatternScreen(c.Screen));
    auto bitmap = list->GetEngine(0)->Load();
    ASSERT_NE(bitmap, nullptr);
    ExpectSameColors(*PatternPicture(c.Screen), *bitmap);
  }
}

// Expands packed bytes one at a time until the reader reports the end. The table covers an 0xED
// followed by another byte, which stays literal; a run with count 0, which yields nothing; a run
// of 0xED itself; and a lone 0xED as the final byte, which ends the data.
TEST(OpenZxSnapshot, Z80RunsExpandAsStored) {
  struct TRun {
    TBytes Packed;
    TBytes Expanded;
  };
  const TRun runs[] = {
      {{0xED, 0x12, 0x34}, {0xED, 0x12, 0x34}},
      {{0xED, 0xED, 0x00, 0x07, 0x34}, {0x34}},
      {{0xED, 0xED, 0x03, 0xED, 0x01}, {0xED, 0xED, 0xED, 0x01}},
      {{0x01, 0xED, 0xED, 0x02, 0x09, 0xED}, {0x01, 0x09, 0x09}},  // a lone 0xED at the end: the data end
  };
  for (const TRun& run : runs) {
    TCvByteReader data;
    data.Init(run.Packed.data(), int32_t(run.Packed.size()));
    TCvZ80RleState state;
    TBytes out;
    uint8_t byte;
    while (ReadZ80RleByte(data, state, byte)) out.push_back(byte);
    EXPECT_EQ(out, run.Expanded);
    // Each input is read to its end, so the end state must be set.
    EXPECT_TRUE(state.Ended);
    // With the reader spent, the packed-screen read yields null.
    EXPECT_EQ(ReadZ80PackedScreen(data), nullptr);
  }
}

// The container reader for a 128K Z80 file must report the inner screen reader's description,
// palette types, calculations and pixel aspect. Its own name is the file name and its default
// extension is empty.
TEST(OpenZxSnapshot, AReaderCarriesTheInnerReadersDescriptionAndChoices) {
  RegisterReaders();
  const std::filesystem::path path = std::filesystem::path(CV_TEST_DATA_DIR) / "zx" / "sna128.z80";
  std::unique_ptr<TCvFileLoadSource> source;
  // Only one reader in the registry may take this file.
  auto list = FindNativeEngines(path, source);
  ASSERT_EQ(list->GetCount(), 1);
  TCvSourceEngine& reader = *list->GetEngine(0);
  const TCvSourceEngine& inner = *ScreenReader(&reader);
  EXPECT_EQ(reader.Name(), "sna128.z80");
  EXPECT_EQ(reader.GetDescription(), "ZX Spectrum 256x192x4 image");
  EXPECT_EQ(reader.GetDescription(), inner.GetDescription());
  EXPECT_EQ(reader.DefaultExtension(), "");
  EXPECT_EQ(reader.PaletteTypes(), inner.PaletteTypes());
  EXPECT_EQ(reader.PaletteType(), TCvPaletteType::ptColoredLinear);
  EXPECT_EQ(reader.Calculations(), inner.Calculations());
  EXPECT_EQ(reader.DefaultPixelAspect(), inner.DefaultPixelAspect());

  // Each load rebuilds the palette of the chosen type (entry 7: white).
  struct TLoad {
    TCvPaletteType Type;
    uint8_t White;
  };
  // Each palette type is set on the outer reader, and loading must pass it on to the inner reader
  // and leave both with an equal palette.
  for (const TLoad& load : {TLoad{TCvPaletteType::ptColoredLinear, 0xBC}, TLoad{TCvPaletteType::ptPulsar, 0xCD},
                            TLoad{TCvPaletteType::ptAlone, 0xA0}}) {
    reader.SetPaletteType(load.Type);
    auto bitmap = reader.Load();
    EXPECT_EQ(inner.PaletteType(), load.Type);
    EXPECT_TRUE(reader.Palette()->IsEqual(inner.Palette()));
    EXPECT_EQ(reader.Palette()->GetStdRGB(7), StdRGBColor(load.White, load.White, load.White));
  }

  // A black-and-white screen from a tape: no palette types, two columns.
  TExactSource tape(Fixture("bw.tap"), "bw.tap");
  // A black-and-white screen offers no palette types. After loading, its palette has two columns.
  auto bw = MakeReader<TCvZxSpectrumTAPEngine>(*tape);
  EXPECT_EQ(bw->GetDescription(), "ZX Spectrum 256x192x1 image");
  EXPECT_EQ(bw->GetPaletteTypeCount(), 0);
  bw->Load();
  EXPECT_EQ(bw->PaletteColumns(), 2);
}

// A file that no reader takes makes the native search throw rather than return an empty list.
TEST(OpenZxSnapshot, ADamagedFileAloneIsAnUnknownImageType) {
  RegisterReaders();
  std::unique_ptr<TCvFileLoadSource> source;
  EXPECT_THROW(FindNativeEngines(std::filesystem::path(CV_TEST_DATA_DIR) / "zx" / "emulation.tzx", source),
               EUnknownImageType);
}

// Every cut length of every fixture is offered to the container readers. Any reader that takes a
// cut must find exactly the intact screen; otherwise no reader may take it.
TEST(OpenZxSnapshot, EveryTruncationDeclinesOrShowsTheIntactScreen) {
  RegisterReaders();
  const TCvSourceEngineClassList readers = ContainerReaders();
  for (const TFixtureFile& fixture : CvFixtureFiles) {
    SCOPED_TRACE(fixture.Name);
    const TBytes file = Fixture(fixture.Name);
    const TBytes expected = PatternScreen(fixture.Screen);
    // One block made readable only up to each cut, shortest first: the
    // sanitizer sees every read past the end of a cut.
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[file.size()]);
    std::memcpy(buffer.get(), file.data(), file.size());
    // The whole copy starts poisoned, so AddressSanitizer reports any read beyond the bytes
    // unpoisoned so far.
    ASAN_POISON_MEMORY_REGION(buffer.get(), file.size());
    int32_t taken = 0;
    std::vector<size_t> cuts = SweepCutLengths(file.size());
    // Reversed so the cuts run shortest first; each step then only unpoisons the bytes between the
    // previous cut and this one.
    std::reverse(cuts.begin(), cuts.end());
    size_t readable = 0;
    for (const size_t size : cuts) {
      // Only the span [readable, size) is opened. This relies on the cuts rising from the previous
      // one.
      ASAN_UNPOISON_MEMORY_REGION(buffer.get() + readable, size - readable);
      readable = size;
      // The source views the shared buffer directly rather than a copy, so the poisoning applies
      // to its reads.
      TCvMemoryLoadSource source(fixture.Name, buffer.get(), int32_t(size));
      auto list = source.MatchEngines(readers);
      for (int32_t i = 0; i < list->GetCount(); ++i) {
        ++taken;
        // One wrong screen is enough for a cut; the remaining readers of that cut are skipped.
        if (FoundScreen(*list->GetEngine(i)) != expected) {
          ADD_FAILURE() << "cut to " << size << ": another screen";
          break;
        }
      }
    }
    // The whole block is made readable again before the unique_ptr frees it.
    ASAN_UNPOISON_MEMORY_REGION(buffer.get(), file.size());
    // Files with no screen must be declined at every length, the full length included.
    if (fixture.Screen == TScreen::None) {
      EXPECT_EQ(taken, 0);
    }
  }
}

// Overwrites four random bytes per round in each fixture; any reader that still takes the result
// must load a 256 by 192 bitmap.
TEST(OpenZxSnapshot, MutatedFilesDeclineOrLoad) {
  RegisterReaders();
  const TCvSourceEngineClassList readers = ContainerReaders();
  // A fixed seed makes the damaged files the same on every run.
  std::mt19937 random(20240530);
  for (const TFixtureFile& fixture : CvFixtureFiles) {
    SCOPED_TRACE(fixture.Name);
    const TBytes file = Fixture(fixture.Name);
    for (int round = 0; round < 24; ++round) {
      TBytes damaged = file;
      // Half the rounds aim at the headers and first blocks, where lengths live.
      const size_t span = round % 2 ? damaged.size() : std::min<size_t>(damaged.size(), 512);
      // Four writes may hit the same offset or leave a byte's value unchanged, so a round can
      // damage fewer than four bytes.
      for (int i = 0; i < 4; ++i) damaged[random() % span] = uint8_t(random());
      TExactSource source(damaged, fixture.Name);
      auto list = source->MatchEngines(readers);
      for (int32_t i = 0; i < list->GetCount(); ++i) {
        // Every matched reader is loaded, not just the first one.
        auto bitmap = list->GetEngine(i)->Load();
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->Width(), 256);
        EXPECT_EQ(bitmap->Height(), 192);
      }
    }
  }
}

}  // namespace open_zx_snapshot_test
