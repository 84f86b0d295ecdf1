/*
 * Reads Corvette screens stored as three bit planes: packed after a header in .grf files, raw in
 * .pic files, and after a size header in .win files. Every reader fills a plane buffer and ends in
 * DecodePlanes of the base class, which joins the planes into 3-bit colour numbers over the
 * selected palette type; the readers differ in how the buffer is filled and in which plane carries
 * which bit.
 */
#include "platforms/eastern/CvOpenPlatformCorvette.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "core/CvExceptions.h"
#include "platforms/eastern/CvPlatformCorvette.h"

namespace CvOpenPlatformCorvette {

using namespace CvPlatformCorvette;

namespace {

std::span<const uint8_t> CorvetteFileSpan(const TCvLoadSource& ASource) {
  return {ASource.Data(), size_t(ASource.Size())};
}

}  // namespace

TCvBaseCorvetteEngine::TCvBaseCorvetteEngine(TCvLoadSource& ASource)
    : TCvSourceEngine(ASource), FData(ASource.Bytes()) {
  FPlatformName = "Corvette";
  FFormatName = "GRIN";
  FWidth = CorvetteWidth;
  FHeight = CorvetteHeight;
  FBits = 3;
  AddPaletteType(TCvPaletteType::ptColoredLinear);
  AddPaletteType(TCvPaletteType::ptColoredEMU);
  FPaletteType = TCvPaletteType::ptColoredLinear;
  FDefaultPixelAspect = TCvPixelAspect::pa2x3;
}

std::unique_ptr<TCvBitmap> TCvBaseCorvetteEngine::DecodePlanes(const uint8_t* APlanes, bool AWinOrder) {
  GetCorvettePalette(*FPalette, FPaletteType);
  // Each plane stores its lines one after another at (width + 7) / 8 bytes a line; a width of 100
  // gives 13.
  const size_t rowBytes = size_t(FWidth + 7) / 8;
  const size_t planeSize = rowBytes * size_t(FHeight);
  const int32_t second = AWinOrder ? 2 : 4, third = AWinOrder ? 4 : 2;
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  // A plane byte spreads into eight nibbles, two per row byte (the left
  // pixel high), which the row takes whole: loading a whole screen at every
  // cut of the damage sweeps stays quick.
  static const std::array<uint32_t, 256> spread = [] {
    std::array<uint32_t, 256> table{};
    for (uint32_t v = 0; v < 256; ++v)
      for (int32_t k = 0; k < 8; ++k)
        if (v & (0x80u >> k)) table[v] |= 1u << (8 * (k / 2) + ((k & 1) ? 0 : 4));
    return table;
  }();
  for (int32_t y = 0; y < FHeight; ++y) {
    uint8_t* row = bitmap->ScanLines(y);
    const uint8_t* p0 = APlanes + size_t(y) * rowBytes;
    const uint8_t* p1 = p0 + planeSize;
    const uint8_t* p2 = p1 + planeSize;
    for (size_t i = 0; i < rowBytes; ++i) {
      // Each nibble holds a 0 or 1 per plane, so the weights 2 and 4 move a plane's bit to bit 1
      // or 2 with no carry (at most 1 + 2 + 4 = 7). In memory order, a leftmost pixel set in the
      // first two planes gets 1 + 4 = 5.
      const uint32_t nibbles = spread[p0[i]] + uint32_t(second) * spread[p1[i]] + uint32_t(third) * spread[p2[i]];
      // Row bytes past the width are the row's padding.
      for (size_t k = 0; k < 4; ++k) row[4 * i + k] = uint8_t(nibbles >> (8 * k));
    }
  }
  return bitmap;
}

TCvCorvetteGrfEngine::TCvCorvetteGrfEngine(TCvLoadSource& ASource) : TCvBaseCorvetteEngine(ASource) {
  FDefaultExtension = ".grf";
}

TCvDetectResult TCvCorvetteGrfEngine::Detect(TCvLoadSource& ASource) {
  if (ASource.Size() < 7 || !IsCorvetteGrfHeader(CorvetteFileSpan(ASource))) return {};
  TCvDetectResult result = TCvDetectFlag::Content;
  if (ASource.Extension() == ".grf") result |= TCvDetectFlag::Extension;
  return result;
}

std::unique_ptr<TCvBitmap> TCvCorvetteGrfEngine::Load() {
  // Zero-filled so planes the unpacker never reaches read as colour 0.
  std::vector<uint8_t> planes(CorvettePlanesSize, 0);
  try {
    // The min keeps subspan from starting past the end of a file shorter than the header.
    TCvCorvetteUnpacker::Unpack(CorvetteFileSpan(Source()).subspan(std::min<size_t>(
                                    CorvetteHeaderSize, size_t(Source().Size()))),
                                planes);
  } catch (const EOSError& e) {
    // Only the invalid-data error is swallowed, keeping the planes decoded so far; any other error
    // propagates.
    if (e.ErrorCode() != ERROR_INVALID_DATA_CODE) throw;
  }
  return DecodePlanes(planes.data(), false);
}

TCvCorvettePicEngine::TCvCorvettePicEngine(TCvLoadSource& ASource) : TCvBaseCorvetteEngine(ASource) {
  FDefaultExtension = ".pic";
}

TCvDetectResult TCvCorvettePicEngine::Detect(TCvLoadSource& ASource) {
  // This headerless format is recognised only by its exact plane size.
  if (ASource.Size() != CorvettePlanesSize) return {};
  TCvDetectResult result = TCvDetectFlag::ExactSize;
  if (ASource.Extension() == ".pic") result |= TCvDetectFlag::Extension;
  return result;
}

std::unique_ptr<TCvBitmap> TCvCorvettePicEngine::Load() {
  return DecodePlanes(FData.Ptr(0, CorvettePlanesSize), false);
}

TCvCorvetteWinEngine::TCvCorvetteWinEngine(TCvLoadSource& ASource) : TCvBaseCorvetteEngine(ASource) {
  FDefaultExtension = ".win";
  // Width and height are stored minus one: a word of 511 gives 512 pixels, and a single byte keeps
  // the height at 256 or less.
  FWidth = FData.Word(6) + 1;
  FHeight = FData.Byte(8) + 1;
  // Made without detection (a chosen reader), a wider header is refused.
  if (FWidth > CorvetteWidth) RaiseTruncatedData();
}

TCvDetectResult TCvCorvetteWinEngine::Detect(TCvLoadSource& ASource) {
  if (ASource.Size() < 10 || !IsCorvetteWinHeader(CorvetteFileSpan(ASource))) return {};
  TCvDetectResult result = TCvDetectFlag::Content;
  if (ASource.Extension() == ".win") result |= TCvDetectFlag::Extension;
  return result;
}

std::unique_ptr<TCvBitmap> TCvCorvetteWinEngine::Load() {
  std::vector<uint8_t> planes(3 * (size_t(FWidth + 7) / 8) * size_t(FHeight), 0);
  const TCvByteView body = FData.From(std::min<int64_t>(CorvetteWinHeaderSize, FData.Size()));
  // Copies what the file holds past the header, never more than the buffer; planes the file lacks
  // stay 0.
  if (!body.Empty()) std::memcpy(planes.data(), body.Data(), std::min<size_t>(planes.size(), size_t(body.Size())));
  return DecodePlanes(planes.data(), true);
}

}  // namespace CvOpenPlatformCorvette

void RegisterCorvetteSourceEngines() {
  using namespace CvOpenPlatformCorvette;
  RegisterSourceEngine(SourceEngineClass<TCvCorvetteGrfEngine>("TCvCorvetteGrfEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvCorvettePicEngine>("TCvCorvettePicEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvCorvetteWinEngine>("TCvCorvetteWinEngine"));
}
