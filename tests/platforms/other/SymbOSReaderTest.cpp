// The SymbOS reader: files of every writer mode read back as their preview
// in every palette type, hand-built tiles for the parser's rules, and
// compressed 16-colour tiles made by a small ZX0 encoder here.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "core/CvStream.h"
#include "platforms/other/CvOpenPlatformSymbOS.h"
#include "platforms/other/CvSavePlatformSymbOS.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace symbos_reader_test {

using namespace CvOpenPlatformSymbOS;
using namespace CvSavePlatformSymbOS;
using namespace open_test;

namespace {

using M = TCvPaletteMode;
using T = TCvPaletteType;
using A = TCvPixelAspect;

// --- A ZX0 encoder of given steps --------------------------------------------

class TZx0Writer {
public:
  void Bit(int32_t ABit) {
    if (FMask == 0) {
      FBitsAt = FOut.size();
      FOut.push_back(0);
      FMask = 128;
    }
    if (ABit) FOut[FBitsAt] |= FMask;
    FMask >>= 1;
  }
  // 0 and a data bit for each bit below the top one, then 1.
  std::vector<int32_t> GammaBits(int64_t AValue, int32_t AInvert) {
    std::vector<int32_t> bits;
    int32_t top = 62;
    while (((AValue >> top) & 1) == 0) --top;
    for (int32_t i = top - 1; i >= 0; --i) {
      bits.push_back(0);
      bits.push_back(int32_t((AValue >> i) & 1) ^ AInvert);
    }
    bits.push_back(1);
    return bits;
  }
  void Gamma(int64_t AValue, int32_t AInvert = 0) {
    for (int32_t b : GammaBits(AValue, AInvert)) Bit(b);
  }
  // The first step: no bit before it.
  void Literals(const TBytes& ABytes, bool AFirst = false) {
    if (!AFirst) Bit(0);
    Gamma(int64_t(ABytes.size()));
    FOut.insert(FOut.end(), ABytes.begin(), ABytes.end());
  }
  // Right after literals: a copy from the last offset.
  void Repeat(int64_t ALength) {
    Bit(0);
    Gamma(ALength);
  }
  void NewOffset(int64_t AOffset, int64_t ALength) {
    Bit(1);
    const int64_t m = (AOffset - 1) / 128 + 1;
    Gamma(m, 1);
    std::vector<int32_t> length = GammaBits(ALength - 1, 0);
    // The first bit of the length travels as bit 0 of the offset byte.
    FOut.push_back(uint8_t(((m * 128 - AOffset) << 1) | length[0]));
    for (size_t i = 1; i < length.size(); ++i) Bit(length[i]);
  }
  void End() {
    Bit(1);
    Gamma(256, 1);
  }
  // The block: the 4 stored bytes, two zero bytes, the stream.
  TBytes Block(const TBytes& AStored) const {
    TBytes block = AStored;
    block.push_back(0);
    block.push_back(0);
    block.insert(block.end(), FOut.begin(), FOut.end());
    return block;
  }

private:
  TBytes FOut;
  size_t FBitsAt = 0;
  uint8_t FMask = 0;
};

void Put16(TBytes& AData, int64_t AValue) {
  AData.push_back(uint8_t(AValue));
  AData.push_back(uint8_t(AValue >> 8));
}

// A 16-colour tile header: tag, 5, bytes per row, width, height.
TBytes Header16(uint8_t ATag, int64_t AWidth, int64_t AHeight, int64_t ARowBytes = -1) {
  TBytes data{ATag, 5};
  Put16(data, ARowBytes >= 0 ? ARowBytes : (AWidth + 1) / 2);
  Put16(data, AWidth);
  Put16(data, AHeight);
  return data;
}

TBytes Join(std::initializer_list<TBytes> AParts) {
  TBytes all;
  for (const TBytes& part : AParts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Four rows of 5 bytes (a tile 9 pixels wide) and their compressed form:
// literals, a new offset of 1 (overlapping), literals, a repeat, a new offset
// of 7, the end marker; the last four bytes are the block's stored ones.
const TBytes Rows{0xA1, 0xA1, 0xA1, 0xA1, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6,
                  0xF6, 0xF6, 0xB2, 0xC3, 0xD4, 0xE5, 0x12, 0x34, 0x56, 0x78};
TBytes CompressedRows() {
  TZx0Writer w;
  w.Literals({0xA1}, true);
  w.NewOffset(1, 4);
  w.Literals({0xB2, 0xC3, 0xD4, 0xE5, 0xF6});
  w.Repeat(2);
  w.NewOffset(7, 4);
  w.End();
  return w.Block({0x12, 0x34, 0x56, 0x78});
}

TBytes CompressedTile(const TBytes& ABlock, int64_t AHeight = 4) {
  TBytes data = Header16(192, 9, AHeight);
  Put16(data, int64_t(ABlock.size()));
  return Join({data, ABlock, {0, 0, 0}});
}

bool Recognised(const TBytes& AData, const std::string& AName = "a.sgx") {
  TExactSource source(AData, AName);
  return !TCvSymbOS4Engine::Detect(*source).Empty();
}

std::unique_ptr<TCvBitmap> Read(const TBytes& AData, T AType = T::ptColoredMSX) {
  TExactSource source(AData, "a.sgx");
  EXPECT_EQ(TCvSymbOS4Engine::Detect(*source).Bits(), 3);
  auto reader = MakeReader<TCvSymbOS4Engine>(*source);
  reader->SetPaletteType(AType);
  return reader->Load();
}

std::vector<int32_t> Row(const TCvBitmap& ABitmap, int32_t AY) {
  std::vector<int32_t> row;
  for (int32_t x = 0; x < ABitmap.Width(); ++x) row.push_back(ABitmap.GetPixel(x, AY));
  return row;
}

// Unpacks ABlock into AOutputSize bytes, and counts it without an output:
// both must give the same answer.
bool Depacks(const TBytes& ABlock, int64_t AOutputSize, TBytes* AOut = nullptr) {
  TBytes out(size_t(AOutputSize), 0xEE);
  const bool unpacked = DepackSymbOSBlock(ABlock.data(), int64_t(ABlock.size()), out.data(), AOutputSize);
  const bool counted = DepackSymbOSBlock(ABlock.data(), int64_t(ABlock.size()), nullptr, AOutputSize);
  EXPECT_EQ(counted, unpacked) << "counting without an output";
  if (AOut) *AOut = out;
  return unpacked;
}

TEST(SymbOSDepack, StepsOfTheStreamDecodeLikeThePlainRows) {
  const TBytes block = CompressedRows();
  const int64_t size = int64_t(Rows.size());
  TBytes out;
  ASSERT_TRUE(Depacks(block, size, &out));
  EXPECT_EQ(out, Rows);
  // One byte more or less of output, a byte left over, a cut block.
  EXPECT_FALSE(Depacks(block, size - 1));
  EXPECT_FALSE(Depacks(block, size + 1));
  TBytes extra = block;
  extra.push_back(0);
  EXPECT_FALSE(Depacks(extra, size));
  EXPECT_FALSE(Depacks(TBytes(block.begin(), block.end() - 1), size));
  TBytes nonzero = block;
  nonzero[5] = 1;
  EXPECT_FALSE(Depacks(nonzero, size));
  // An offset reaching before the output's start.
  TZx0Writer far;
  far.Literals({1, 2}, true);
  far.NewOffset(3, 2);
  far.End();
  EXPECT_FALSE(Depacks(far.Block({0, 0, 0, 0}), 8));
}

// One 16-colour tile of 32767 x 2047 pixels (33,538,048 bytes) in 27 bytes:
// a literal 5A, one copy of all but the last four bytes at offset 1, the end
// with the stored bytes 01 02 03 04. ACopyShort makes the copy that much
// shorter.
TBytes HugeCompressedTile(int64_t ACopyShort = 0) {
  TZx0Writer w;
  w.Literals({0x5A}, true);
  w.NewOffset(1, int64_t(16384) * 2047 - 5 - ACopyShort);
  w.End();
  const TBytes block = w.Block({1, 2, 3, 4});
  TBytes data = Header16(192, 32767, 2047);
  Put16(data, int64_t(block.size()));
  return Join({data, block});
}

TEST(SymbOSReader, DetectionMeasuresAHugeCompressedTileWithoutUnpackingIt) {
  // Detection and the reader's constructor parse without a target: their
  // cost follows the file, not the 33.5 MB it stands for.
  const TBytes file = HugeCompressedTile();
  ASSERT_EQ(file.size(), 27u);
  TCvSymbOSGraphicParser parser;
  ASSERT_TRUE(parser.Parse(TCvByteView(file.data(), int64_t(file.size())), nullptr));
  EXPECT_EQ(parser.Width(), 32767);
  EXPECT_EQ(parser.Height(), 2047);
  EXPECT_LE(parser.Steps(), int64_t(file.size()));
  // A byte short of filling the tile is no file, found as cheaply.
  const TBytes shorter = HugeCompressedTile(1);
  EXPECT_FALSE(parser.Parse(TCvByteView(shorter.data(), int64_t(shorter.size())), nullptr));
  EXPECT_LE(parser.Steps(), int64_t(shorter.size()));
  EXPECT_TRUE(Recognised(file));
  TExactSource source(file, "a.sgx");
  const auto reader = MakeReader<TCvSymbOS4Engine>(*source);
  EXPECT_EQ(reader->Width(), 32767);
  EXPECT_EQ(reader->Height(), 2047);
}

TEST(SymbOSReader, CompressedTileReadsLikeItsPlainForm) {
  const TBytes plain = Join({Header16(64, 9, 4), Rows, {0, 0, 0}});
  const auto expected = Read(plain);
  const auto packed = Read(CompressedTile(CompressedRows()));
  ASSERT_EQ(packed->Width(), 9);
  ASSERT_EQ(packed->Height(), 4);
  ExpectSameColors(*expected, *packed);
  // Only the tile's 9 columns: the low nibble of each row's last byte is padding.
  EXPECT_EQ(Row(*packed, 3), (std::vector<int32_t>{0xE, 0x5, 0x1, 0x2, 0x3, 0x4, 0x5, 0x6, 0x7}));
}

TEST(SymbOSReader, CompressedTilesRefused) {
  const TBytes block = CompressedRows();
  TBytes tooShort = Header16(192, 9, 4);
  Put16(tooShort, 6);
  tooShort = Join({tooShort, {1, 2, 3, 4, 0, 0}, {0, 0, 0}});
  TBytes pastEnd = Header16(192, 9, 4);
  Put16(pastEnd, int64_t(block.size()) + 1);
  pastEnd = Join({pastEnd, block});
  // 65535 x 65535 pixels from a few bytes: refused before any buffer is made.
  TBytes huge = Header16(192, 65535, 65535);
  Put16(huge, int64_t(block.size()));
  huge = Join({huge, block, {0, 0, 0}});
  const std::pair<const char*, TBytes> cases[] = {
      {"block of 6 bytes", tooShort},
      {"other unpacked size", CompressedTile(block, 5)},
      {"block past the end", pastEnd},
      {"huge tile", huge},
  };
  for (const auto& [name, data] : cases) EXPECT_FALSE(Recognised(data)) << name;
  EXPECT_TRUE(Recognised(CompressedTile(block)));
}

TEST(SymbOSReader, FourColourBitsAndOddTileWidths) {
  // Tile 1: 5 pixels (2 bytes a row): none, high, low, both, high; tile 2:
  // 3 pixels of both bits. One row.
  const TBytes data{2, 5, 1, 0x40 | 0x02 | 0x10 | 0x01, 0x80, 1, 3, 1, 0xEE, 0};
  const auto bitmap = Read(data);
  ASSERT_EQ(bitmap->Width(), 8);
  ASSERT_EQ(bitmap->Height(), 1);
  EXPECT_EQ(Row(*bitmap, 0), (std::vector<int32_t>{3, 0, 2, 1, 0, 1, 1, 1}));
  EXPECT_EQ(bitmap->Palette()->GetStdRGB(0), (TCvStdRGBColor{0, 0, 0}));
  EXPECT_EQ(bitmap->Palette()->GetStdRGB(3), (TCvStdRGBColor{255, 255, 255}));
}

TEST(SymbOSReader, ParserRules) {
  const TBytes tile4{1, 4, 2, 0x80, 0x80};  // 4 x 2, all black
  const auto band4 = [&](uint8_t AEnd) { return Join({tile4, {AEnd, 0, 0}}); };
  const TBytes tile16 = Join({Header16(64, 2, 1), {0x12}});
  const struct {
    const char* Name;
    TBytes Data;
    std::string FileName;
    bool Accepted;
  } cases[] = {
      {"plain 4-colour", band4(0), "a.sgx", true},
      {"another extension", band4(0), "a.bin", false},
      {"first byte 0", {0, 4, 2, 0x80, 0x80}, "a.sgx", false},
      {"first byte 65", Join({{65}, Header16(64, 2, 1), {0x12}}), "a.sgx", false},
      {"first byte 127", {127, 4, 2, 0x80, 0x80}, "a.sgx", false},
      {"first byte 128", {128, 4, 2, 0x80, 0x80}, "a.sgx", false},
      {"first byte 200", {200, 4, 2, 0x80, 0x80}, "a.sgx", false},
      {"bytes per row not (w + 3) div 4", {2, 4, 2, 0, 0, 0, 0}, "a.sgx", false},
      {"tile height 0", {1, 4, 0}, "a.sgx", false},
      {"ends right after an FF record", Join({tile4, {0xFF}}), "a.sgx", true},
      {"two bands", Join({band4(0xFF), band4(0)}), "a.sgx", true},
      {"second band wider", Join({band4(0xFF), tile4, tile4, {0, 0, 0}}), "a.sgx", false},
      {"second band narrower", Join({tile4, tile4, {0xFF, 0, 0}, band4(0)}), "a.sgx", false},
      {"tile of another height in a band", Join({tile4, {1, 4, 1, 0x80}, {0, 0, 0}}), "a.sgx", false},
      {"FF record with no tile before", Join({{1, 4, 2, 0x80, 0x80, 0xFF, 0, 0, 0xFF, 0, 0}}), "a.sgx", false},
      {"unknown tag", Join({tile4, {100, 0, 0}}), "a.sgx", false},
      {"rows cut short", {1, 4, 2, 0x80}, "a.sgx", false},
      {"16 colours", Join({tile16, {0, 0, 0}}), "a.sgx", true},
      {"16 colours, 192 first", Join({Header16(192, 9, 4), {}}), "a.sgx", false},
      {"16 colours, no 5", Join({{64, 4, 1, 0, 2, 0, 1, 0, 0x12}}), "a.sgx", false},
      {"16 colours, zero area", Join({Header16(64, 0, 1), {0, 0, 0}}), "a.sgx", false},
      {"16 colours, FF record with nothing after", Join({tile16, {0xFF}}), "a.sgx", true},
      {"16 colours, odd width", Join({Header16(64, 3, 1), {0x12, 0x30}, {0, 0, 0}}), "a.sgx", true},
  };
  for (const auto& c : cases) EXPECT_EQ(Recognised(c.Data, c.FileName), c.Accepted) << c.Name;
}

// --- Files of the writers -----------------------------------------------------

struct TWritten {
  TBytes File;
  std::unique_ptr<TCvBitmap> Preview;
};

TWritten Write(const TCvDestEngine& AEngine, M AMode, T AType, int32_t AWidth, int32_t AHeight) {
  auto options = const_cast<TCvDestEngine&>(AEngine).CreateOptions();
  options->BeginUpdate();
  options->SetPaletteMode(AMode);
  options->SetPaletteType(AType);
  options->EndUpdate();
  const int32_t w = AWidth ? AWidth : options->GetWidth(), h = AHeight ? AHeight : options->GetHeight();
  TBitmap32 picture(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      picture.SetPixel(x, y, CvColor32(uint8_t(x * 255 / w), uint8_t(y * 255 / h), uint8_t((x ^ y) * 8)));
  const std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  std::unique_ptr<TCvStreamList> streams;
  TWritten result;
  result.Preview = AEngine.Convert(&cancel, picture, nullptr, nullptr, options.get(), &progress, streams);
  const TCvStream& s = *streams->GetStream(0);
  result.File.assign(s.Memory(), s.Memory() + s.Size());
  return result;
}

TEST(SymbOSReader, EveryModesFileReadsBackAsItsPreview) {
  struct TCase {
    std::unique_ptr<TCvDestEngine> Engine;
    M Mode;
    int32_t Width, Height;  // 0: the mode's size
  };
  TCase cases[] = {
      {std::make_unique<TCvSymbOSEngine>(), M::pmBlackWhite, 260, 9},
      {std::make_unique<TCvSymbOSEngine>(), M::pmGray, 261, 9},
      {std::make_unique<TCvSymbOSEngine>(), M::pmColor, 30, 103},
      {std::make_unique<TCvSymbOSAmstradCPC320x200x2Engine>(), M::pmGray, 0, 0},
      {std::make_unique<TCvSymbOSAmstradCPC640x200x1Engine>(), M::pmBlackWhite, 0, 0},
      {std::make_unique<TCvSymbOSAmstradPCW720x256x1Engine>(), M::pmBlackWhite, 0, 0},
      {std::make_unique<TCvSymbOSAmstradNC480x128x1Engine>(), M::pmBlackWhite, 0, 0},
      {std::make_unique<TCvSymbOSMSX256x212x4Engine>(), M::pmColor, 0, 0},
      {std::make_unique<TCvSymbOSMSX512x212x2Engine>(), M::pmGray, 0, 0},
      {std::make_unique<TCvSymbOSMSX512x212x4Engine>(), M::pmColor, 0, 0},
  };
  for (TCase& c : cases) {
    const std::vector<T> types =
        c.Mode == M::pmColor ? std::vector<T>{T::ptColoredLinear, T::ptColoredMSX, T::ptColoredCPC}
                             : std::vector<T>{T::ptColoredCPC};
    for (T type : types) {
      SCOPED_TRACE(c.Engine->GetModeName() + " mode " + std::to_string(int(c.Mode)) + " type " +
                   std::to_string(int(type)));
      const TWritten written = Write(*c.Engine, c.Mode, type, c.Width, c.Height);
      const auto read = Read(written.File, type);
      ASSERT_EQ(read->Width(), written.Preview->Width());
      ASSERT_EQ(read->Height(), written.Preview->Height());
      if (c.Mode == M::pmBlackWhite) {
        // The preview holds 0 (black) and 1 (white); the file 0 and 3.
        int32_t wrong = 0;
        for (int32_t y = 0; y < read->Height(); ++y)
          for (int32_t x = 0; x < read->Width(); ++x)
            wrong += read->GetPixel(x, y) != (written.Preview->GetPixel(x, y) != 0 ? 3 : 0);
        EXPECT_EQ(wrong, 0);
      } else {
        ExpectSameColors(*written.Preview, *read);
      }
    }
  }
}

TEST(SymbOSReader, GeometryChoosesAspectAndPaletteType) {
  struct TCase {
    std::unique_ptr<TCvDestEngine> Engine;
    M Mode;
    const char* Description;
    A Aspect;
    T Type;
  };
  TCase cases[] = {
      {std::make_unique<TCvSymbOSAmstradCPC320x200x2Engine>(), M::pmGray, "SymbOS 320x200x2 gray image", A::pa1x1,
       T::ptColoredCPC},
      {std::make_unique<TCvSymbOSAmstradCPC640x200x1Engine>(), M::pmBlackWhite, "SymbOS 640x200x2 gray image",
       A::pa5x12, T::ptColoredCPC},
      {std::make_unique<TCvSymbOSAmstradPCW720x256x1Engine>(), M::pmBlackWhite, "SymbOS 720x256x2 gray image",
       A::pa1x2, T::ptRGB888},
      {std::make_unique<TCvSymbOSMSX256x212x4Engine>(), M::pmColor, "SymbOS 256x212x4 color image", A::pa1_138x1,
       T::ptColoredMSX},
      {std::make_unique<TCvSymbOSMSX512x212x4Engine>(), M::pmColor, "SymbOS 512x212x4 color image", A::pa1_138x2,
       T::ptColoredMSX},
      {std::make_unique<TCvSymbOSEngine>(), M::pmColor, "SymbOS 30x10x4 color image", A::pa1x1, T::ptColoredLinear},
  };
  for (TCase& c : cases) {
    SCOPED_TRACE(c.Description);
    const bool common = c.Engine->GetModeName() == "Common";
    const TWritten written = Write(*c.Engine, c.Mode, T::ptColoredLinear, common ? 30 : 0, common ? 10 : 0);
    TExactSource source(written.File, "a.sgx");
    auto reader = MakeReader<TCvSymbOS4Engine>(*source);
    EXPECT_EQ(reader->GetDescription(), c.Description);
    EXPECT_EQ(reader->DefaultPixelAspect(), c.Aspect);
    EXPECT_TRUE(reader->PixelAspects().test(size_t(c.Aspect)));
    if (c.Type != T::ptRGB888) {
      EXPECT_EQ(reader->PaletteType(), c.Type);
    }
    EXPECT_EQ(reader->DefaultExtension(), ".sgx");
    EXPECT_EQ(reader->GetPaletteTypeCount(), reader->Bits() == 4 ? 3 : 0);
  }
}

TEST(SymbOSReader, DamagedFilesEndInAPictureOrAClearError) {
  const TCvSourceEngineClassList classes{SourceEngineClass<TCvSymbOS4Engine>("TCvSymbOS4Engine")};
  const TBytes four = {1, 4, 2, 0x80, 0x48, 0xFF, 0, 0, 2, 5, 2, 0x12, 0x34, 0x56, 0x78, 0, 0, 0};
  ExpectReadersSurviveDamage(four, "a.sgx", classes, 64);
  const TBytes sixteen = Join({Header16(64, 3, 2), {0x12, 0x30, 0x45, 0x60}, CompressedTile(CompressedRows())});
  ExpectReadersSurviveDamage(sixteen, "a.sgx", classes, 64);
}

}  // namespace

}  // namespace symbos_reader_test
