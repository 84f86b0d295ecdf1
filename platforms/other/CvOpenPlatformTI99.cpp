#include "platforms/other/CvOpenPlatformTI99.h"

#include <cstring>

#include "core/CvBitmap.h"
#include "core/CvExceptions.h"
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

const TCvDetectResult SureEvidence =
    TCvDetectFlag::Content | TCvDetectFlag::Extension | TCvDetectFlag::ExactSize;

bool IsTiFileOf(const TCvLoadSourceRec& AFile, int64_t AFileSize, int32_t ADataSize) {
  return AFile.Size == AFileSize && IsTiFilesOfSize(AFile.Data, AFile.Size, ADataSize);
}

// A palette file beside a bitmap set: one palette (32 bytes, padded or not)
// or one per line.
bool IsPaletteFile(const TCvLoadSourceRec& AFile) {
  if (AFile.Size == BitmapFileSize) return IsTiFilesOfSize(AFile.Data, AFile.Size, LinePaletteSize);
  if (AFile.Size == HeaderSize + 256 || AFile.Size == HeaderSize + PaletteSize)
    return IsTiFilesOfSize(AFile.Data, AFile.Size, PaletteSize);
  return false;
}

uint8_t Level(uint32_t ANibble) { return uint8_t((ANibble & 15) * 17); }

}  // namespace

// ---------------------------------------------------------------------------
// TIFILES checks

int32_t GetTiFilesDataSize(const uint8_t* AHeader) {
  const int32_t sectors = (AHeader[8] << 8) | AHeader[9];
  const int32_t offset = AHeader[12];
  return offset == 0 ? sectors * 256 : (sectors - 1) * 256 + offset;
}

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

void TCvTIEngine::LoadF18APalette(TCvPalette256& APalette, const TCvByteView& AWords) {
  APalette.Clear();
  for (int32_t i = 0; i < 16; ++i) {
    const uint32_t w = AWords.WordBE(2 * i);
    APalette.AddRGB(Level(w >> 8), Level(w >> 4), Level(w));
  }
}

std::string TCvTIEngine::CompanionName(const TCvLoadSource& ASource, const char* AExtension) {
  const std::string& name = ASource.Name();
  const size_t dot = name.rfind('.');
  return (dot == std::string::npos ? name : name.substr(0, dot)) + AExtension;
}

// ---------------------------------------------------------------------------
// Bitmap sets

TCvDetectResult TCvTi9918AEngine::Detect(TCvLoadSource& ASource) {
  if (ASource.Extension() != ".tiap" || ASource.Size() != BitmapFileSize ||
      !IsTiFilesOfSize(ASource.Data(), ASource.Size(), BitmapTableSize))
    return {};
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
  FPatterns = ASource.Bytes().Sub(HeaderSize, BitmapTableSize);
  const TCvLoadSourceRec* colors = ASource.FindCompanion(CompanionName(ASource, ".tiac"));
  if (colors && IsTiFileOf(*colors, BitmapFileSize, BitmapTableSize)) {
    FColors = colors->View().Sub(HeaderSize, BitmapTableSize);
    const TCvLoadSourceRec* palette = ASource.FindCompanion(CompanionName(ASource, ".tiam"));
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
  if (FPaletteData.Size() == LinePaletteSize) {
    const uint8_t* words = FPaletteData.Ptr(0, LinePaletteSize);
    auto bitmap = std::make_unique<TCvBitmap24>(FWidth, FHeight);
    for (int32_t y = 0; y < FHeight; ++y)
      for (int32_t x = 0; x < FWidth; ++x) {
        const int32_t offset = (y / 8) * 256 + (x / 8) * 8 + y % 8;
        const uint8_t attr = colors ? colors[offset] : 0x1F;
        const int32_t code = (patterns[offset] >> (7 - x % 8)) & 1 ? attr >> 4 : attr & 15;
        const uint8_t* w = words + (y * 16 + code) * 2;
        bitmap->SetPixel(x, y, (Level(w[0]) << 16) | (Level(w[1] >> 4) << 8) | Level(w[1]));
      }
    return bitmap;
  }
  if (!FPaletteData.Empty())
    LoadF18APalette(*FPalette, FPaletteData);
  else
    CvPlatformTI99::LoadTI99Palette(*FPalette, FPaletteType, TCvPaletteMode::pmColor);
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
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
    const uint8_t b = ATable[(Y % 8) + (Y / 8) * 256 + (X / 2) * 8];
    return (X % 2) == 0 ? b >> 4 : b & 15;
  };
  if (!frame2) {
    auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
    for (int32_t y = 0; y < FHeight; ++y)
      for (int32_t x = 0; x < FWidth; ++x) bitmap->SetPixel(x, y, code(frame1, x, y));
    return bitmap;
  }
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

}  // namespace CvOpenPlatformTI99

void RegisterTI99SourceEngines() {
  using namespace CvOpenPlatformTI99;
  RegisterSourceEngine(SourceEngineClass<TCvTi9918AEngine>("TCvTi9918AEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvTi9918A6448Engine>("TCvTi9918A6448Engine"));
}
