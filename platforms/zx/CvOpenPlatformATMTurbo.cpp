// Reader of the ATM Turbo multicolour ".grf" pictures.
#include "platforms/zx/CvOpenPlatformATMTurbo.h"

#include <algorithm>
#include <span>

#include "platforms/zx/CvPlatformATMTurbo.h"

namespace CvOpenPlatformATMTurbo {

using namespace CvPlatformATMTurbo;

namespace {

// A negative source size gives an empty span instead of a huge size_t.
std::span<const uint8_t> WholeFile(TCvLoadSource& ASource) {
  return std::span<const uint8_t>(ASource.Data(), size_t(std::max<int32_t>(ASource.Size(), 0)));
}

}  // namespace

// ---------------------------------------------------------------------------
// Pairs

void TCvATMGrfPairReader::Init(const uint8_t* AData, int64_t ASize) {
  Position = AData;
  // A negative size counts as empty, and no run is pending until the first NextPair.
  Left = std::max<int64_t>(ASize, 0);
  RunLeft = 0;
  RunValue = 0;
}

// Pairs are (count, value). With fewer than two bytes left the stream ends, so a trailing odd byte
// is ignored.
bool TCvATMGrfPairReader::NextPair() {
  if (Left < 2) return false;
  RunLeft = Position[0];
  RunValue = Position[1];
  Position += 2;
  Left -= 2;
  return true;
}

// Consumes pairs until they cover every cell. For example, 4 cells across by 2 rows is 8 cells:
// pairs (5, x), (3, y) cover it with RunLeft 0, while a single (10, x) leaves RunLeft 2.
bool TCvATMGrfPairReader::Verify(int32_t ACellsAcross, int32_t AHeight) {
  int64_t cells = int64_t(ACellsAcross) * AHeight;
  while (cells > 0) {
    if (RunLeft == 0) {
      // A zero count would never advance the loop, so it rejects the file.
      if (!NextPair() || RunLeft == 0) return false;
    }
    const int32_t used = int32_t(std::min<int64_t>(RunLeft, cells));
    RunLeft -= used;
    cells -= used;
  }
  return true;
}

// Returns the current run's value, fetching the next pair only when the run is used up.
uint8_t TCvATMGrfPairReader::ReadByte() {
  if (RunLeft == 0 && !NextPair()) {
    // Out of pairs: the rest of the picture reads as attribute 0.
    RunValue = 0;
    return 0;
  }
  // A pair with count zero, which is possible when Verify was skipped, still yields its value once
  // before the next pair is read.
  if (RunLeft > 0) --RunLeft;
  return RunValue;
}

// ---------------------------------------------------------------------------
// Reader

TCvATMTurboMultiColorEngine::TCvATMTurboMultiColorEngine(TCvLoadSource& ASource) : TCvSourceEngine(ASource) {
  FHeader = Source().Bytes().Sub(0, ATMGrfHeaderSize);
  if (!IsATMGrfHeader(std::span<const uint8_t>(FHeader.Data(), size_t(FHeader.Size())), Source().Size()))
    RaiseTruncatedData();
  // Each cell is 8 pixels wide and has one pixel byte per row.
  FCellsAcross = FHeader[ATMGrfCellsAcrossOffset];
  FPacked = Source().Bytes().From(ATMGrfHeaderSize);
  FWidth = FCellsAcross * 8;
  FHeight = FHeader[ATMGrfHeightOffset];
  FBits = 4;
  FPlatformName = "ATM Turbo";
  FSuffix = " multicolor image";
  FDefaultExtension = ".grf";
  FPixelAspects.set(size_t(TCvPixelAspect::pa5x12));
  FPixelAspects.set(size_t(TCvPixelAspect::pa1x2));
  FPixelAspects.set(size_t(TCvPixelAspect::pa1x1));
  FDefaultPixelAspect = TCvPixelAspect::pa1x2;
}

TCvDetectResult TCvATMTurboMultiColorEngine::Detect(TCvLoadSource& ASource) {
  if (ASource.Size() <= ATMGrfHeaderSize) return {};
  const std::span<const uint8_t> file = WholeFile(ASource);
  if (!IsATMGrfHeader(file, ASource.Size())) return {};
  const int32_t across = file[ATMGrfCellsAcrossOffset];
  const int32_t height = file[ATMGrfHeightOffset];
  // The pair stream starts after one pixel byte per cell. If the file is shorter than that, Init
  // gets a negative size, clamps it to empty, and Verify fails.
  const int64_t pairs = int64_t(ATMGrfHeaderSize) + int64_t(across) * height;
  TCvATMGrfPairReader reader;
  reader.Init(file.data() + pairs, int64_t(file.size()) - pairs);
  if (!reader.Verify(across, height)) return {};
  TCvDetectResult result = TCvDetectFlag::Content;
  if (ASource.Extension() == ".grf") result |= TCvDetectFlag::Extension;
  // ExactSize only means the last run read ends on the last cell; any pairs after it are not
  // checked.
  if (reader.RunLeft == 0) result |= TCvDetectFlag::ExactSize;
  return result;
}

std::unique_ptr<TCvBitmap> TCvATMTurboMultiColorEngine::Load() {
  // The bitmap takes its own copy of the palette, so it is made first.
  const uint8_t* digits = FHeader.Ptr(0, 3 * ATMGrfPaletteCount);
  FPalette->BeginUpdate();
  FPalette->Clear();
  for (int32_t i = 0; i < ATMGrfPaletteCount; ++i) {
    const uint8_t* d = digits + 3 * i;
    // Digits outside "0".."3" never pass the header check.
    FPalette->AddRGB(ATMLevel((d[1] - '0') & 3), ATMLevel((d[0] - '0') & 3), ATMLevel((d[2] - '0') & 3));
  }
  FPalette->EndUpdate();
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());

  const int64_t cells = int64_t(FCellsAcross) * FHeight;
  const uint8_t* pixels = FPacked.Ptr(0, cells);
  const TCvByteView packed = FPacked.From(cells);
  TCvATMGrfPairReader pairs;
  pairs.Init(packed.Data(), packed.Size());
  // Cells go column by column, top to bottom, so attribute runs and pixel bytes both follow each
  // column before the next.
  for (int32_t c = 0; c < FCellsAcross; ++c)
    for (int32_t y = 0; y < FHeight; ++y) {
      const uint8_t attr = pairs.ReadByte();
      PutInkPaperByte(*bitmap, *pixels++, ATMAttrPaper(attr), ATMAttrInk(attr), c, y, 8);
    }
  return bitmap;
}

const TCvSourceEngineClassList& ATMTurboEngineClasses() {
  static const TCvSourceEngineClassList classes = {
      SourceEngineClass<TCvATMTurboMultiColorEngine>("TCvATMTurboMultiColorEngine")};
  return classes;
}

void RegisterATMTurboSourceEngines() {
  // Files every class of the list as a source engine.
  for (const TCvSourceEngineClass& engineClass : ATMTurboEngineClasses()) RegisterSourceEngine(engineClass);
}

}  // namespace CvOpenPlatformATMTurbo
