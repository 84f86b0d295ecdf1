#pragma once
// A small paper/ink platform for the cell conversion tests: an attribute
// screen that keeps one attribute per cell (paper * 16 + ink), a result
// bitmap of global colour indexes, and images whose candidates are given as
// (paper, ink) pairs of an eight-colour palette.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "core/CvBitmap.h"
#include "core/CvDestEngineOptions.h"
#include "core/CvThreadJob.h"
#include "platform/CvBitmap32.h"
#include "reduction/CvCellImage.h"
#include "reduction/CvDoubleCellImage.h"

namespace CellTest {

// Black, blue, red, magenta, green, cyan, yellow, white.
inline const TCvPalette256& Palette8() {
  static const TCvPalette256 palette = [] {
    TCvPalette256 p;
    for (int32_t i = 0; i < 8; ++i)
      p.AddRGB(i & 2 ? 255 : 0, i & 4 ? 255 : 0, i & 1 ? 255 : 0);
    p.FillCaches();
    return p;
  }();
  return palette;
}

inline TColor32 Color32(int32_t AIndex) {
  const TCvStdRGBColor c = Palette8().GetStdRGB(AIndex);
  return CvColor32(c.R, c.G, c.B);
}

using TPairs = std::vector<std::pair<int32_t, int32_t>>;

// Every pair paper < ink of the given colours.
inline TPairs AllPairs(const std::vector<int32_t>& AColors) {
  TPairs result;
  for (size_t a = 0; a < AColors.size(); ++a)
    for (size_t b = a + 1; b < AColors.size(); ++b) result.emplace_back(AColors[a], AColors[b]);
  return result;
}

inline std::unique_ptr<TCvCellPaletteList> MakeList(const TCvPalette256* AGlobal, const TPairs& APairs,
                                                    bool AEnabled = true) {
  auto list = std::make_unique<TCvCellPaletteList>();
  for (const auto& [paper, ink] : APairs) {
    auto candidate = std::make_unique<TCvCellPaperIncPalette>(AGlobal, paper, ink);
    candidate->SetEnabled(AEnabled);
    list->Add(std::move(candidate));
  }
  return list;
}

// Owns the bytes the screen views; constructed before the screen.
struct TScreenBytes {
  explicit TScreenBytes(size_t ASize) : Bytes(ASize, 0) {}
  std::vector<uint8_t> Bytes;
};

// Pixel bits (1 = ink) plus one attribute per cell; while Mirrored, cell
// columns count from the right as the conversion's scan numbers do.
class TTestCellScreen : private TScreenBytes, public TCvCellScreen {
public:
  TTestCellScreen(int32_t AWidth, int32_t AHeight, int32_t ACellWidth, int32_t ACellHeight)
      : TScreenBytes(size_t((AWidth + 7) / 8) * size_t(AHeight)),
        TCvCellScreen(AWidth, AHeight, std::span<uint8_t>(Bytes)),
        FAcross((AWidth + ACellWidth - 1) / ACellWidth),
        FAttrs(size_t(FAcross) * size_t((AHeight + ACellHeight - 1) / ACellHeight), -1) {}

  int32_t GetAttr(int32_t ACellX, int32_t ACellY) const override { return FAttrs.at(Index(ACellX, ACellY)); }
  void SetAttr(int32_t ACellX, int32_t ACellY, int32_t AAttr) override { FAttrs.at(Index(ACellX, ACellY)) = AAttr; }
  const std::vector<uint8_t>& Data() const { return Bytes; }
  const std::vector<int32_t>& Attrs() const { return FAttrs; }

private:
  size_t Index(int32_t ACellX, int32_t ACellY) const {
    return size_t(ACellY) * size_t(FAcross) + size_t(Mirrored() ? FAcross - 1 - ACellX : ACellX);
  }
  int32_t FAcross;
  std::vector<int32_t> FAttrs;
};

struct TAttrCall {
  int32_t CellX, CellY;
  bool ScreenMirrored;
  int32_t FirstX, FirstY;  // first pixel written for the cell, scan coordinates
  bool operator==(const TAttrCall&) const = default;
};

// The platform half shared by the single and the double cell image.
template <class TBase>
class TTestImage : public TBase {
public:
  using TBase::TBase;

  std::vector<TAttrCall> Calls;
  int32_t ListsFreed = 0;

  std::unique_ptr<TCvBitmap> CreateBitmap() override {
    return std::make_unique<TCvBitmap8>(this->Width(), this->Height(), this->MainPalette());
  }
  int32_t WriteCellAttr(TCvCellScreen* AScreen, int32_t ACellX, int32_t ACellY,
                        TCvCellPalette* ACellPalette) override {
    const auto* c = dynamic_cast<const TCvCellPaperIncPalette*>(ACellPalette);
    if (!c) RaiseInternalError();
    const int32_t attr = c->Paper() * 16 + c->Ink();
    if (AScreen) AScreen->SetAttr(ACellX, ACellY, attr);
    Calls.push_back({ACellX, ACellY, AScreen && AScreen->Mirrored(), -1, -1});
    return attr;
  }
  void WriteBitmapPixel(TCvBitmap* ABitmap, int32_t X, int32_t Y, TCvCellPalette* ACellPalette,
                        int32_t AIndex) override {
    const auto* c = static_cast<const TCvCellPaperIncPalette*>(ACellPalette);
    ABitmap->SetPixel(X, Y, AIndex == 0 ? c->Paper() : c->Ink());
  }
  void WriteScreenPixel(TCvCellScreen* AScreen, int32_t X, int32_t Y, TCvCellPalette*, int32_t AIndex) override {
    if (!Calls.empty() && Calls.back().FirstX < 0) {
      Calls.back().FirstX = X;
      Calls.back().FirstY = Y;
    }
    if (AScreen) AScreen->SetPixel(X, Y, AIndex);
  }

  // The protected parts the kernel tests drive directly.
  void SetCurrentCell(int32_t ACellX, int32_t ACellY) {
    this->FCurrentCellX = ACellX;
    this->FCurrentCellY = ACellY;
  }
  void SetLimitInside(bool AValue) { this->FLimitInside = AValue; }
};

class TTestCellImage : public TTestImage<TCvCellImage> {
public:
  TTestCellImage(int32_t ACellWidth, int32_t ACellHeight, const TBitmap32& ABitmap, TCvDestEngineOptions* AOptions,
                 TPairs APairs, bool AEnabled = true)
      : TTestImage<TCvCellImage>(ACellWidth, ACellHeight, ABitmap, AOptions),
        FPairs(std::move(APairs)),
        FEnabled(AEnabled) {}

  std::unique_ptr<TCvCellPaletteList> CreatePaletteList() override { return MakeList(MainPalette(), FPairs, FEnabled); }
  void FreePaletteList(std::unique_ptr<TCvCellPaletteList> AList) override {
    ++ListsFreed;
    AList.reset();
  }

private:
  TPairs FPairs;
  bool FEnabled;
};

struct TLayer {
  TPairs Pairs;
  bool Enabled = true;
};

class TTestDoubleCellImage : public TTestImage<TCvDoubleCellImage> {
public:
  TTestDoubleCellImage(int32_t ACellWidth, int32_t ACellHeight, const TBitmap32& ABitmap,
                       TCvDestEngineOptions* AOptions, std::vector<TLayer> ALayers)
      : TTestImage<TCvDoubleCellImage>(ACellWidth, ACellHeight, ABitmap, AOptions), FLayers(std::move(ALayers)) {}

  std::unique_ptr<TCvCellPaletteList> CreateLayerPaletteList(int32_t AIndex) override {
    const TLayer& layer = FLayers.at(size_t(AIndex));
    return MakeList(MainPalette(), layer.Pairs, layer.Enabled);
  }
  int32_t GetPaletteListCount() override { return int32_t(FLayers.size()); }

private:
  std::vector<TLayer> FLayers;
};

inline std::unique_ptr<TCvDestEngineOptions> Options(TCvDitherMethod AMethod, TCvCellMethod ACellMethod,
                                                     bool ASerpentine = true, bool ALimitInside = true,
                                                     bool ALimitBoundary = true) {
  auto o = TCvDestEngineOptions::Create();
  o->SetPalette(&Palette8());
  o->SetDitherMethod(AMethod);
  o->SetCellMethod(ACellMethod);
  o->SetSerpentine(ASerpentine);
  o->SetLimitErrorInsideBlock(ALimitInside);
  o->SetLimitErrorAtBlockBoundary(ALimitBoundary);
  o->SetErrorDiffusion(100);
  return o;
}

// A photo-like picture: smooth gradients in all three channels with a
// little deterministic noise, so that cells need different candidates.
inline TBitmap32 PhotoLike(int32_t AWidth, int32_t AHeight) {
  TBitmap32 b(AWidth, AHeight);
  uint32_t seed = 2024;
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int32_t noise = int32_t((seed >> 24) & 31) - 16;
      auto level = [&](int32_t v) { return uint8_t(std::clamp(v + noise, 0, 255)); };
      b.SetPixel(x, y, CvColor32(level(x * 255 / AWidth), level(y * 255 / AHeight),
                                 level(255 - (x + y) * 255 / (AWidth + AHeight))));
    }
  return b;
}

// Sets the processor count for one scope and restores it. With more than
// one processor every candidate search goes to the pool, however small.
class TProcessorCount {
public:
  explicit TProcessorCount(int32_t ACount) : FSaved(ProcessorCount()), FSavedGrain(CellSearchGrain()) {
    SetProcessorCountForTesting(ACount);
    SetCellSearchGrainForTesting(0);
  }
  ~TProcessorCount() {
    SetProcessorCountForTesting(FSaved);
    SetCellSearchGrainForTesting(FSavedGrain);
  }
  TProcessorCount(const TProcessorCount&) = delete;
  TProcessorCount& operator=(const TProcessorCount&) = delete;

private:
  int32_t FSaved;
  int32_t FSavedGrain;
};

// Global colour index of every pixel of a result, unmirrored, row after row.
inline std::vector<int32_t> Pixels(TCvBitmap& ABitmap) {
  ABitmap.SetMirrored(false);
  std::vector<int32_t> result;
  for (int32_t y = 0; y < ABitmap.Height(); ++y)
    for (int32_t x = 0; x < ABitmap.Width(); ++x) result.push_back(ABitmap.GetPixel(x, y));
  return result;
}

}  // namespace CellTest
