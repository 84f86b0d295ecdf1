/*
 * Reads TI-99/4A and Geneve 9640 pictures stored in TIFILES form: a 128-byte header, whose sector
 * count and last-sector byte count give the data size, followed by the data. Bitmap and
 * multicolour sets are a ".tiap" pattern file with optional ".tiac" and ".tiam" companions found
 * by name. Graphics 6 and 7 files are recognised only by trying their run readers against a list
 * of row counts. "FRACTALS!" files are joined from 255-byte records and decoded by a nibble run
 * reader. In each engine, Detect and the constructor apply the same checks; the constructor keeps
 * views of the data and fixes the geometry, and Load decodes.
 */
#include "platforms/other/CvOpenPlatformTI99.h"

#include <algorithm>
#include <cstring>

#include "core/CvAnsi.h"
#include "core/CvBitmap.h"
#include "core/CvExceptions.h"
#include "platforms/msx/CvPlatformMSX.h"
#include "platforms/other/CvPlatformTI99.h"

namespace CvOpenPlatformTI99 {

namespace {

constexpr int64_t HeaderSize = 128;
constexpr int32_t BitmapTableSize = 6144;
constexpr int32_t MulticolorTableSize = 1536;
constexpr int32_t PaletteSize = 32;
constexpr int32_t LinePaletteSize = 6144;
constexpr int64_t BitmapFileSize = HeaderSize + BitmapTableSize;          // 6272
constexpr int64_t MulticolorFileSize = HeaderSize + MulticolorTableSize;  // 1664
constexpr uint8_t Signature[8] = {0x07, 'T', 'I', 'F', 'I', 'L', 'E', 'S'};

// Evidence for the bitmap and multicolour sets: content, extension and exact size all match.
const TCvDetectResult SureEvidence =
    TCvDetectFlag::Content | TCvDetectFlag::Extension | TCvDetectFlag::ExactSize;

// Both the companion's file size and the data size its header declares must match.
bool IsTiFileOf(const TCvLoadSourceRec& AFile, int64_t AFileSize, int32_t ADataSize) {
  return AFile.Size == AFileSize && IsTiFilesOfSize(AFile.Data, AFile.Size, ADataSize);
}

// A palette file beside a bitmap set: one palette (32 bytes, padded or not)
// or one per line.
bool IsPaletteFile(const TCvLoadSourceRec& AFile) {
  // A per-line palette file has the size of a bitmap file: its 6144 bytes are 192 lines of 16
  // two-byte colours.
  if (AFile.Size == BitmapFileSize) return IsTiFilesOfSize(AFile.Data, AFile.Size, LinePaletteSize);
  // One palette of 32 bytes, stored either in a full 256-byte sector or exactly.
  if (AFile.Size == HeaderSize + 256 || AFile.Size == HeaderSize + PaletteSize)
    return IsTiFilesOfSize(AFile.Data, AFile.Size, PaletteSize);
  return false;
}

// Spreads a nibble over 0 to 255: 15 gives 255, and 8 gives 136.
uint8_t Level(uint32_t ANibble) { return uint8_t((ANibble & 15) * 17); }

}  // namespace

// ---------------------------------------------------------------------------
// TIFILES checks

int32_t GetTiFilesDataSize(const uint8_t* AHeader) {
  // Bytes 8 and 9 are a big-endian count of 256-byte sectors. Byte 12 is the number of bytes used
  // in the last sector, with 0 meaning all. Example: 24 sectors with 0 give 6144 bytes; 1 sector
  // with 32 gives 32 bytes.
  const int32_t sectors = (AHeader[8] << 8) | AHeader[9];
  const int32_t offset = AHeader[12];
  return offset == 0 ? sectors * 256 : (sectors - 1) * 256 + offset;
}

// Returns the data size, or 0 for a wrong signature, zero sectors or a file too short for its
// data; longer files pass.
int32_t CheckTiFilesHeader(const uint8_t* AData, int64_t ASize) {
  if (!AData || ASize < HeaderSize || std::memcmp(AData, Signature, sizeof(Signature)) != 0) return 0;
  if (AData[8] == 0 && AData[9] == 0) return 0;
  const int32_t size = GetTiFilesDataSize(AData);
  return ASize >= int64_t(size) + HeaderSize ? size : 0;
}

bool IsTiFilesOfSize(const uint8_t* AData, int64_t ASize, int32_t AExpected) {
  return CheckTiFilesHeader(AData, ASize) == AExpected;
}

// ---------------------------------------------------------------------------
// Base

TCvTIEngine::TCvTIEngine(TCvLoadSource& ASource) : TCvSourceEngine(ASource) {
  FPlatformName = "TI-99/4A";
  FPixelAspects.set(size_t(TCvPixelAspect::pa1_138x1));
  FDefaultPixelAspect = TCvPixelAspect::pa1_138x1;
}

void TCvTIEngine::SetTI99PaletteTypes() {
  FPaletteTypes = {TCvPaletteType::ptTI99MSX, TCvPaletteType::ptTI99Adam, TCvPaletteType::ptTI99Convert9918};
  FPaletteType = TCvPaletteType::ptTI99Convert9918;
}

// Sixteen big-endian words, with red in bits 8 to 11, green in bits 4 to 7 and blue in bits 0 to
// 3. Example: 0x0F80 gives red 255, green 136, blue 0.
void TCvTIEngine::LoadF18APalette(TCvPalette256& APalette, const TCvByteView& AWords) {
  APalette.Clear();
  for (int32_t i = 0; i < 16; ++i) {
    const uint32_t w = AWords.WordBE(2 * i);
    APalette.AddRGB(Level(w >> 8), Level(w >> 4), Level(w));
  }
}

std::string TCvTIEngine::CompanionName(const TCvLoadSource& ASource, const char* AExtension) {
  const std::string& name = ASource.Name();
  // The last extension is replaced, or the new one is appended when there is none: "pic.tiap"
  // gives "pic.tiac".
  const size_t dot = name.rfind('.');
  return (dot == std::string::npos ? name : name.substr(0, dot)) + AExtension;
}

// ---------------------------------------------------------------------------
// Bitmap sets

TCvDetectResult TCvTi9918AEngine::Detect(TCvLoadSource& ASource) {
  if (ASource.Extension() != ".tiap" || ASource.Size() != BitmapFileSize ||
      !IsTiFilesOfSize(ASource.Data(), ASource.Size(), BitmapTableSize))
    return {};
  // A companion that is present but does not fit rejects the whole set rather than being ignored.
  // The palette file is only looked at beside a colour file.
  if (const TCvLoadSourceRec* colors = ASource.FindCompanion(CompanionName(ASource, ".tiac"))) {
    if (!IsTiFileOf(*colors, BitmapFileSize, BitmapTableSize)) return {};
    if (const TCvLoadSourceRec* palette = ASource.FindCompanion(CompanionName(ASource, ".tiam")))
      if (!IsPaletteFile(*palette)) return {};
  }
  return SureEvidence;
}

TCvTi9918AEngine::TCvTi9918AEngine(TCvLoadSource& ASource) : TCvTIEngine(ASource) {
  FWidth = 256;
  FHeight = 192;
  FBits = 4;
  // Detect has checked the size, so the view covers the whole pattern table.
  FPatterns = ASource.Bytes().Sub(HeaderSize, BitmapTableSize);
  const TCvLoadSourceRec* colors = ASource.FindCompanion(CompanionName(ASource, ".tiac"));
  if (colors && IsTiFileOf(*colors, BitmapFileSize, BitmapTableSize)) {
    FColors = colors->View().Sub(HeaderSize, BitmapTableSize);
    const TCvLoadSourceRec* palette = ASource.FindCompanion(CompanionName(ASource, ".tiam"));
    // A palette file is used only together with a colour table, as in Detect.
    if (palette && IsPaletteFile(*palette)) FPaletteData = palette->View().From(HeaderSize);
  }
  if (FPaletteData.Empty()) {
    FSuffix = " 9918A";
    SetTI99PaletteTypes();
  } else {
    FSuffix = FPaletteData.Size() == LinePaletteSize ? " F18A PCHG" : " F18A palette";
  }
  FSuffix += " bitmap";
  if (FColors.Empty()) FSuffix += " B/W";
  FSuffix += " image";
}

std::unique_ptr<TCvBitmap> TCvTi9918AEngine::Load() {
  const uint8_t* patterns = FPatterns.Ptr(0, BitmapTableSize);
  const uint8_t* colors = FColors.Empty() ? nullptr : FColors.Ptr(0, BitmapTableSize);
  // With a palette per line, the colours change from line to line, so the picture is built in 24
  // bits rather than with one palette.
  if (FPaletteData.Size() == LinePaletteSize) {
    const uint8_t* words = FPaletteData.Ptr(0, LinePaletteSize);
    auto bitmap = std::make_unique<TCvBitmap24>(FWidth, FHeight);
    for (int32_t y = 0; y < FHeight; ++y)
      for (int32_t x = 0; x < FWidth; ++x) {
        // Pattern and colour bytes share one offset: 256 bytes per eight-line row of cells, 8
        // bytes per cell and one byte per line. Example: x 10, y 13 gives 256 + 8 + 5 = 269.
        const int32_t offset = (y / 8) * 256 + (x / 8) * 8 + y % 8;
        // Without a colour table, 0x1F gives set bits code 1 and clear bits code 15.
        const uint8_t attr = colors ? colors[offset] : 0x1F;
        const int32_t code = (patterns[offset] >> (7 - x % 8)) & 1 ? attr >> 4 : attr & 15;
        const uint8_t* w = words + (y * 16 + code) * 2;
        // Red is the low nibble of the first byte; green and blue are the high and low nibbles of
        // the second.
        bitmap->SetPixel(x, y, (Level(w[0]) << 16) | (Level(w[1] >> 4) << 8) | Level(w[1]));
      }
    return bitmap;
  }
  if (!FPaletteData.Empty())
    LoadF18APalette(*FPalette, FPaletteData);
  else
    CvPlatformTI99::LoadTI99Palette(*FPalette, FPaletteType, TCvPaletteMode::pmColor);
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  // 24 rows of 32 cells, each cell 8 pattern bytes. Each byte's two colours come from the same
  // offset in the colour table.
  for (int32_t r = 0; r < 24; ++r)
    for (int32_t c = 0; c < 32; ++c)
      for (int32_t k = 0; k < 8; ++k) {
        const int32_t offset = r * 256 + c * 8 + k;
        const uint8_t attr = colors ? colors[offset] : 0x1F;
        PutInkPaperByte(*bitmap, patterns[offset], attr & 15, attr >> 4, c, r * 8 + k, 8);
      }
  return bitmap;
}

// ---------------------------------------------------------------------------
// Multicolour sets

TCvDetectResult TCvTi9918A6448Engine::Detect(TCvLoadSource& ASource) {
  if (ASource.Extension() != ".tiap" || ASource.Size() != MulticolorFileSize ||
      !IsTiFilesOfSize(ASource.Data(), ASource.Size(), MulticolorTableSize))
    return {};
  // A second frame that is present must fit, or the set is not detected.
  if (const TCvLoadSourceRec* frame2 = ASource.FindCompanion(CompanionName(ASource, ".tiac")))
    if (!IsTiFileOf(*frame2, MulticolorFileSize, MulticolorTableSize)) return {};
  return SureEvidence;
}

TCvTi9918A6448Engine::TCvTi9918A6448Engine(TCvLoadSource& ASource) : TCvTIEngine(ASource) {
  FWidth = 64;
  FHeight = 48;
  FBits = 4;
  FPatterns = ASource.Bytes().Sub(HeaderSize, MulticolorTableSize);
  const TCvLoadSourceRec* frame2 = ASource.FindCompanion(CompanionName(ASource, ".tiac"));
  if (frame2 && IsTiFileOf(*frame2, MulticolorFileSize, MulticolorTableSize)) {
    FFrame2 = frame2->View().Sub(HeaderSize, MulticolorTableSize);
    FFrameCount = 2;
  }
  FSuffix = FFrame2.Empty() ? " 9918A multicolor image" : " 9918A multicolor dual image";
  SetTI99PaletteTypes();
}

std::unique_ptr<TCvBitmap> TCvTi9918A6448Engine::Load() {
  CvPlatformTI99::LoadTI99Palette(*FPalette, FPaletteType, TCvPaletteMode::pmColor);
  const uint8_t* frame1 = FPatterns.Ptr(0, MulticolorTableSize);
  const uint8_t* frame2 = FFrame2.Empty() ? nullptr : FFrame2.Ptr(0, MulticolorTableSize);
  auto code = [](const uint8_t* ATable, int32_t X, int32_t Y) {
    // One byte holds two horizontal pixels, the high nibble on the left, laid out like the bitmap
    // tables. Example: x 5, y 10 reads byte 2 + 256 + 16 = 274, low nibble.
    const uint8_t b = ATable[(Y % 8) + (Y / 8) * 256 + (X / 2) * 8];
    return (X % 2) == 0 ? b >> 4 : b & 15;
  };
  if (!frame2) {
    auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
    for (int32_t y = 0; y < FHeight; ++y)
      for (int32_t x = 0; x < FWidth; ++x) bitmap->SetPixel(x, y, code(frame1, x, y));
    return bitmap;
  }
  // Two frames are shown together through the combined palette, indexed by the first code times 16
  // plus the second: codes 3 and 9 give 57. Each frame also keeps its own codes, shown with
  // FPalette2.
  MakeGigascreenPalette();
  // A first colour of transparent is no pair a writer makes.
  for (int32_t i = 0; i < 16; ++i) FPalette->PColors(i)->Skip = true;
  auto bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
  TCvBitmap* first = bitmap->AddFrame(FPalette2.get());
  TCvBitmap* second = bitmap->AddFrame(FPalette2.get());
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t x = 0; x < FWidth; ++x) {
      const int32_t a = code(frame1, x, y), b = code(frame2, x, y);
      bitmap->SetPixel(x, y, a * 16 + b);
      first->SetPixel(x, y, a);
      second->SetPixel(x, y, b);
    }
  return bitmap;
}

// ---------------------------------------------------------------------------
// Run readers

template <class TWords>
void TCvTiWordRunReader<TWords>::Init(const uint8_t* AData, int64_t ASize) {
  Data = AData;
  // Null data reads as empty, and a negative size as zero.
  Left = AData ? std::max<int64_t>(ASize, 0) : 0;
  RunLeft = 0;
  Value = 0;
}

template <class TWords>
bool TCvTiWordRunReader<TWords>::Next(int32_t& AValue) {
  // Each call gives one pixel. A new word is read only when the current run is spent, and decoding
  // stops at fewer than 2 bytes or at a word Split rejects.
  if (RunLeft == 0) {
    if (Left < 2) return false;
    const uint32_t w = uint32_t((Data[0] << 8) | Data[1]);
    Data += 2;
    Left -= 2;
    if (!TWords::Split(w, RunLeft, Value)) return false;
  }
  --RunLeft;
  AValue = Value;
  return true;
}

template <class TWords>
int64_t TCvTiWordRunReader<TWords>::Advance(int64_t ACount) {
  int64_t done = 0;
  int32_t value = 0;
  while (done < ACount) {
    if (RunLeft == 0) {
      if (!Next(value)) break;
      ++done;
      continue;
    }
    const int64_t n = std::min<int64_t>(RunLeft, ACount - done);
    RunLeft -= int32_t(n);
    done += n;
  }
  return done;
}

bool TCvTiG6Words::Split(uint32_t AWord, int32_t& ARun, int32_t& AValue) {
  // Runs never exceed the 512 pixels of a row: ten bits hold them.
  ARun = int32_t(AWord & 0x3FF);
  if (ARun == 0) return false;
  // The top four bits are the colour, and bits 10 and 11 are not used. Example: 0xF200 gives 512
  // pixels of colour 15.
  AValue = int32_t(AWord >> 12);
  return true;
}

// The high byte is an 8-bit colour and the low byte a run length, with 0 standing for 256.
// Example: 0x4A00 gives 256 pixels of colour 0x4A.
bool TCvTiG7Words::Split(uint32_t AWord, int32_t& ARun, int32_t& AValue) {
  ARun = int32_t(AWord & 0xFF);
  if (ARun == 0) ARun = 256;
  AValue = int32_t(AWord >> 8);
  return true;
}

// These explicit instantiations provide this file's member definitions for both word layouts.
template struct TCvTiWordRunReader<TCvTiG6Words>;
template struct TCvTiWordRunReader<TCvTiG7Words>;

void TCvTiFractalRunReader::Init(const uint8_t* AData, int64_t ASize) {
  Data = AData;
  Left = AData ? std::max<int64_t>(ASize, 0) : 0;
  RunLeft = 0;
  Value = 0;
  LiteralLeft = 0;
  LowNibble = false;
  Odd = false;
}

// Clamped, so skipping past the end leaves the reader empty instead of out of range.
void TCvTiFractalRunReader::Skip(int64_t ACount) {
  const int64_t n = std::clamp<int64_t>(ACount, 0, Left);
  Data += n;
  Left -= n;
}

// Pixels come from a pending run first, then from pending literal nibbles, and only then from a
// new big-endian word.
bool TCvTiFractalRunReader::Next(int32_t& AValue) {
  if (RunLeft > 0) {
    --RunLeft;
    AValue = Value;
    return true;
  }
  if (LiteralLeft > 0) {
    if (Left < 1) return false;
    if (!LowNibble) {
      AValue = Data[0] >> 4;
      LowNibble = true;
    } else {
      AValue = Data[0] & 15;
      LowNibble = false;
      ++Data;
      --Left;
    }
    // The last pixel of an odd group leaves the low nibble of its byte unused.
    if (--LiteralLeft == 0 && LowNibble) {
      LowNibble = false;
      ++Data;
      --Left;
    }
    return true;
  }
  if (Left < 2) return false;
  const uint32_t w = uint32_t((Data[0] << 8) | Data[1]);
  Data += 2;
  Left -= 2;
  // In both word forms, the top nibble is the first pixel.
  AValue = int32_t(w >> 12);
  // Bit 11 starts a literal group: up to 511 more pixels follow as nibbles, high nibble first.
  // Example: 0x5803 gives pixel 5, then 3 nibbles from the next two bytes, with the second byte's
  // low nibble skipped.
  if (w & 0x800) {
    LiteralLeft = int32_t(w & 0x1FF);
    Odd = (LiteralLeft & 1) != 0;
    LowNibble = false;
    return true;
  }
  // Otherwise the word is a run of length pixels of the top nibble, and this call gives the first
  // of them. Example: 0x3005 gives five pixels of 3.
  const int32_t length = int32_t(w & 0xFFF);
  if (length == 0) return false;
  Value = AValue;
  RunLeft = length - 1;
  return true;
}

// Runs are skipped in bulk, while literal pixels go one by one through Next so the nibble position
// stays right.
int64_t TCvTiFractalRunReader::Advance(int64_t ACount) {
  int64_t done = 0;
  int32_t value = 0;
  while (done < ACount) {
    if (RunLeft > 0) {
      const int64_t n = std::min<int64_t>(RunLeft, ACount - done);
      RunLeft -= int32_t(n);
      done += n;
      continue;
    }
    if (!Next(value)) break;
    ++done;
  }
  return done;
}

// ---------------------------------------------------------------------------
// Graphics 6 and 7 files

namespace {

constexpr int32_t G67PaletteBytes = 32;
constexpr int32_t G67LeadBytes = 2;
// Row counts are tried in this order, tallest first.
constexpr int32_t G67RowCounts[] = {424, 384, 212, 192};
constexpr int32_t FractalRecordLength = 255;
constexpr int32_t FractalWidth = 512;
constexpr int32_t FractalHeight = 212;
constexpr int32_t FractalPaletteOffset = 2;
constexpr int32_t FractalTitleOffset = 72;
constexpr int32_t FractalTitleLength = 183;
// The picture starts at the second joined record. The palette and title lie in the first, and the
// title fills it to its end (72 + 183 = 255).
constexpr int64_t FractalPictureOffset = 255;

const TCvDetectResult G67Evidence = TCvDetectFlag::Content | TCvDetectFlag::ExactSize;

// A fit decodes exactly AWidth x ARows pixels, ends on a run boundary and leaves at most AMaxLeft
// bytes over. ASkip passes over a palette before the runs.
template <class TReader>
bool TryTiG67Runs(const uint8_t* AData, int64_t ASize, int64_t ASkip, int32_t AWidth, int32_t ARows,
                  int64_t AMaxLeft) {
  TReader reader;
  if (ASize >= ASkip) reader.Init(AData + ASkip, ASize - ASkip);
  const int64_t pixels = int64_t(AWidth) * ARows;
  return reader.Advance(pixels) == pixels && reader.RunLeft == 0 && reader.Left <= AMaxLeft;
}

uint8_t V9938Level(uint32_t AIndex) {
  // Three bits spread over 0 to 255, in steps of about 36.
  static constexpr uint8_t Levels[8] = {0, 36, 73, 109, 146, 182, 219, 255};
  return Levels[AIndex & 7];
}

// 16 entries of two bytes, 0RRR0BBB then 00000GGG.
void LoadV9938Palette(TCvPalette256& APalette, const TCvByteView& AWords) {
  APalette.Clear();
  for (int32_t i = 0; i < 16; ++i) {
    const uint32_t w = AWords.WordBE(2 * i);
    // Red is bits 12 to 14 of the word, blue bits 8 to 10 and green bits 0 to 2. Example: 0x7007
    // gives red 255, green 255, blue 0.
    APalette.AddRGB(V9938Level(w >> 12), V9938Level(w), V9938Level(w >> 8));
  }
}

bool IsG67Header(const TCvLoadSource& ASource) {
  const uint8_t* data = ASource.Data();
  // The data must be longer than a 32-byte palette, with byte 11 equal to 2 and byte 13 equal to
  // 128.
  return ASource.Size() > HeaderSize && CheckTiFilesHeader(data, ASource.Size()) > 32 && data[11] == 2 &&
         data[13] == 128;
}

// The joined records of a "FRACTALS!" file; empty unless its header is one.
std::vector<uint8_t> FractalRecords(const TCvLoadSource& ASource) {
  const uint8_t* data = ASource.Data();
  if (ASource.Size() <= HeaderSize || CheckTiFilesHeader(data, ASource.Size()) == 0) return {};
  const int32_t sectors = (data[8] << 8) | data[9];
  // Byte 11 must be 1, records must be 255 bytes long, the last sector must be full and the file
  // must hold at least two sectors.
  if (data[11] != 1 || data[13] != FractalRecordLength || data[12] != 0 || sectors < 2) return {};
  return GatherTiRecords(data + HeaderSize, ASource.Size() - HeaderSize, sectors);
}

bool IsFractalRecords(const std::vector<uint8_t>& ARecords) {
  // The records need at least one record plus one byte, a first byte of 'C' or 'M', and a valid
  // picture from byte 2, where the palette starts.
  return ARecords.size() >= 256 && (ARecords[0] == 'C' || ARecords[0] == 'M') &&
         CheckFractalData(ARecords.data() + 2, int64_t(ARecords.size()) - 2);
}

}  // namespace

TCvTiG67Kind ClassifyTiG67(const uint8_t* AData, int64_t ASize) {
  if (!AData || ASize <= G67LeadBytes) return {};
  const uint8_t* data = AData + G67LeadBytes;
  const int64_t size = ASize - G67LeadBytes;
  // The first pass needs the data to be used exactly; the second allows up to 253 spare bytes at
  // the end. In each pass, Graphics 6 with its palette is tried before Graphics 7, and the first
  // fit wins. Kind 1 is 512 wide with 4 bits; kind 2 is 256 wide with 8 bits.
  for (const int64_t maxLeft : {int64_t(0), int64_t(253)}) {
    for (const int32_t rows : G67RowCounts)
      if (TryTiG67Runs<TCvTiG6RunReader>(data, size, G67PaletteBytes, 512, rows, maxLeft)) return {1, rows};
    for (const int32_t rows : G67RowCounts)
      if (TryTiG67Runs<TCvTiG7RunReader>(data, size, 0, 256, rows, maxLeft)) return {2, rows};
  }
  return {};
}

bool CheckFractalData(const uint8_t* AData, int64_t ASize) {
  TCvTiFractalRunReader reader;
  reader.Init(AData, ASize);
  // The data starts at the palette, so this skip reaches the picture at offset 255.
  reader.Skip(FractalPictureOffset - FractalPaletteOffset);
  for (int32_t y = 0; y < FractalHeight; ++y)
    if (reader.Advance(FractalWidth) != FractalWidth || reader.Open()) return false;
  return reader.Left < FractalRecordLength;
}

std::vector<uint8_t> GatherTiRecords(const uint8_t* AData, int64_t ASize, int32_t ASectors) {
  // Each 256-byte sector contributes its first 255 bytes. Example: 3 sectors need 768 bytes and
  // give 765.
  if (!AData || ASectors <= 0 || ASize < int64_t(ASectors) * 256) return {};
  std::vector<uint8_t> result(size_t(ASectors) * FractalRecordLength);
  for (int32_t i = 0; i < ASectors; ++i)
    std::memcpy(result.data() + size_t(i) * FractalRecordLength, AData + size_t(i) * 256, FractalRecordLength);
  return result;
}

TCvDetectResult TCvTiG67Engine::Detect(TCvLoadSource& ASource) {
  if (!IsG67Header(ASource)) return {};
  // IsG67Header, through CheckTiFilesHeader, has made sure the file holds this many data bytes.
  const int32_t size = GetTiFilesDataSize(ASource.Data());
  return ClassifyTiG67(ASource.Data() + HeaderSize, size).Kind != 0 ? G67Evidence : TCvDetectResult{};
}

TCvTiG67Engine::TCvTiG67Engine(TCvLoadSource& ASource) : TCvSourceEngine(ASource) {
  FPlatformName = "Geneve 9640";
  if (!IsG67Header(ASource)) RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
  FData = ASource.Bytes().Sub(HeaderSize, GetTiFilesDataSize(ASource.Data()));
  const TCvTiG67Kind kind = ClassifyTiG67(FData.Data(), FData.Size());
  FKind = kind.Kind;
  FRows = kind.Rows;
  // Only the 384- and 424-row forms count as interlaced; they take the aspect with half the pixel
  // height relative to width.
  const bool interlaced = FRows > 212;
  TCvPixelAspect aspect;
  switch (FKind) {
    case 1:
      FWidth = 512;
      FBits = 4;
      FSuffix = " G6";
      aspect = interlaced ? TCvPixelAspect::pa1_138x1 : TCvPixelAspect::pa1_138x2;
      break;
    case 2:
      FWidth = 256;
      FBits = 8;
      FSuffix = " G7";
      aspect = interlaced ? TCvPixelAspect::pa2_276x1 : TCvPixelAspect::pa1_138x1;
      break;
    // A kind of 0 means ClassifyTiG67 found no fit.
    default: RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
  }
  FHeight = FRows;
  if (interlaced) FSuffix += " interlaced";
  FSuffix += " image";
  FPixelAspects.set(size_t(aspect));
  FDefaultPixelAspect = aspect;
}

std::unique_ptr<TCvBitmap> TCvTiG67Engine::Load() {
  // Both kinds skip the two lead bytes. Graphics 6 then has its 32-byte palette, while Graphics 7
  // starts its runs at once and uses the fixed screen 8 palette.
  const TCvByteView data = FData.From(G67LeadBytes);
  int32_t value = 0;
  if (FKind == 1) {
    LoadV9938Palette(*FPalette, data.Sub(0, G67PaletteBytes));
    auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
    TCvTiG6RunReader reader;
    reader.Init(data.Data() + G67PaletteBytes, data.Size() - G67PaletteBytes);
    for (int32_t y = 0; y < FHeight; ++y)
      for (int32_t x = 0; x < FWidth; ++x) {
        reader.Next(value);
        bitmap->SetPixel(x, y, value & 15);
      }
    return bitmap;
  }
  CvPlatformMSX::LoadMSX2Screen8Palette(*FPalette, false);
  auto bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
  TCvTiG7RunReader reader;
  reader.Init(data.Data(), data.Size());
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t x = 0; x < FWidth; ++x) {
      reader.Next(value);
      bitmap->SetPixel(x, y, value & 255);
    }
  return bitmap;
}

// ---------------------------------------------------------------------------
// "FRACTALS!"

TCvDetectResult TCvTiG6FractalEngine::Detect(TCvLoadSource& ASource) {
  return IsFractalRecords(FractalRecords(ASource)) ? G67Evidence : TCvDetectResult{};
}

TCvTiG6FractalEngine::TCvTiG6FractalEngine(TCvLoadSource& ASource)
    : TCvSourceEngine(ASource), FRecords(FractalRecords(ASource)) {
  // Detect and the constructor run the same checks on the joined records, not on the raw file.
  if (!IsFractalRecords(FRecords)) RaiseOSError(ERROR_INVALID_DATA_CODE);
  FPlatformName = "Geneve 9640";
  FFormatName = "FRACTALS!";
  FWidth = FractalWidth;
  FHeight = FractalHeight;
  FBits = 4;
  FPixelAspects.set(size_t(TCvPixelAspect::pa1_138x2));
  FDefaultPixelAspect = TCvPixelAspect::pa1_138x2;
  const std::string title(reinterpret_cast<const char*>(FRecords.data()) + FractalTitleOffset, FractalTitleLength);
  FComment = AnsiToUtf8(title);
  // These strings are built with a length so that they hold the NUL. Padding of NULs and white
  // space is trimmed from both ends, and a title that is all padding leaves no comment.
  const size_t first = FComment.find_first_not_of(std::string("\0 \t\r\n", 5));
  const size_t last = FComment.find_last_not_of(std::string("\0 \t\r\n", 5));
  FComment = first == std::string::npos ? std::string() : FComment.substr(first, last - first + 1);
}

std::unique_ptr<TCvBitmap> TCvTiG6FractalEngine::Load() {
  const TCvByteView records(FRecords.data(), int64_t(FRecords.size()));
  LoadV9938Palette(*FPalette, records.Sub(FractalPaletteOffset, G67PaletteBytes));
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  TCvTiFractalRunReader reader;
  // The reader starts after the palette, at 34, and skips 221 bytes, reaching offset 255 just as
  // CheckFractalData does.
  const int64_t start = FractalPaletteOffset + G67PaletteBytes;
  reader.Init(records.Data() + start, records.Size() - start);
  reader.Skip(FractalPictureOffset - start);
  int32_t value = 0;
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t x = 0; x < FWidth; ++x) {
      reader.Next(value);
      bitmap->SetPixel(x, y, value & 15);
    }
  return bitmap;
}

}  // namespace CvOpenPlatformTI99

void RegisterTI99SourceEngines() {
  using namespace CvOpenPlatformTI99;
  RegisterSourceEngine(SourceEngineClass<TCvTi9918AEngine>("TCvTi9918AEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvTi9918A6448Engine>("TCvTi9918A6448Engine"));
  RegisterSourceEngine(SourceEngineClass<TCvTiG67Engine>("TCvTiG67Engine"));
  RegisterSourceEngine(SourceEngineClass<TCvTiG6FractalEngine>("TCvTiG6FractalEngine"));
}
