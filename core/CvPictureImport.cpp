#include "core/CvPictureImport.h"

#include <array>
#include <vector>

#include "core/CvExceptions.h"

namespace {

constexpr TColor32 COpaque = 0xFF000000u;

// Builds the palette of the colours met, in order of first appearance, the
// way IndexOfOrAddRGB would, but with a hash of the colours already listed so
// that a pixel costs a lookup instead of a scan of up to 729 entries. The
// palette only ever holds distinct colours, so the entry found is the one a
// scan would find first.
class TUsedColors {
public:
  TUsedColors() : FPalette(std::make_unique<TCvPalette256>()) { FKeys.fill(CEmpty); }

  bool Building() const { return FPalette != nullptr; }

  void Add(uint32_t ARGB) {
    if (ARGB == FLastRGB) {
      ++FLast->UsageCount;
      return;
    }
    uint32_t H = (ARGB * 2654435761u) >> (32 - CBits);
    while (FKeys[H] != CEmpty) {
      if (FKeys[H] == ARGB) {
        Remember(ARGB, FIndexes[H]);
        ++FLast->UsageCount;
        return;
      }
      H = (H + 1) & (CSlots - 1);
    }
    if (FPalette->Count() == TCvPalette256::Capacity) {
      // The 730th colour: this palette is given up, the import goes on.
      FPalette.reset();
      return;
    }
    const int32_t LIndex = FPalette->AddRGB(uint8_t(ARGB >> 16), uint8_t(ARGB >> 8), uint8_t(ARGB));
    FKeys[H] = ARGB;
    FIndexes[H] = int16_t(LIndex);
    Remember(ARGB, LIndex);
  }

  std::unique_ptr<TCvPalette256> Take() { return std::move(FPalette); }

private:
  static constexpr int CBits = 11;
  static constexpr uint32_t CSlots = 1u << CBits;  // well above twice the capacity
  static constexpr uint32_t CEmpty = 0xFFFFFFFFu;  // no $00RRGGBB value

  void Remember(uint32_t ARGB, int32_t AIndex) {
    FLastRGB = ARGB;
    FLast = FPalette->PColors(AIndex);
  }

  std::unique_ptr<TCvPalette256> FPalette;
  std::array<uint32_t, CSlots> FKeys;
  std::array<int16_t, CSlots> FIndexes{};
  uint32_t FLastRGB = CEmpty;
  TCvColor* FLast = nullptr;
};

std::unique_ptr<TCvPalette256> CopyOf(const TCvPalette256& APalette) {
  auto P = std::make_unique<TCvPalette256>();
  P->Assign(&APalette);
  return P;
}

void ImportIndexed(const TCvPicture& APicture, std::unique_ptr<TBitmap32>& ABitmap32,
                   std::unique_ptr<TCvPalette256>& AFilePalette, std::unique_ptr<TCvPalette256>& AUsedPalette,
                   TCvImportParts AParts) {
  const std::vector<TCvPictureRGB>& LColors = APicture.Palette();
  if (LColors.empty() || LColors.size() > 256) throw Exception("Invalid palette");
  auto LFile = std::make_unique<TCvPalette256>();
  LFile->LoadFromHPalette(LColors);
  const int32_t LCount = LFile->Count();

  // Every index a pixel can hold: the entry's colour, or black beyond the palette.
  std::array<TColor32, 256> LLookup;
  for (int32_t I = 0; I < 256; ++I)
    LLookup[size_t(I)] = I < LCount ? COpaque | (uint32_t(LFile->GetRGBQuad(I)) & 0x00FFFFFFu) : COpaque;

  const int LBits = APicture.BitsPerPixel();
  const bool LWantBitmap = (AParts & ipBitmap) != 0;
  std::unique_ptr<TCvPalette256> LUsed;
  bool LBuildUsed = false;
  if (AParts & ipUsedPalette) {
    if (LBits == 1)
      LUsed = CopyOf(*LFile);
    else {
      LUsed = std::make_unique<TCvPalette256>();
      LBuildUsed = true;
    }
  }

  std::unique_ptr<TBitmap32> LBitmap;
  if (LWantBitmap) LBitmap = std::make_unique<TBitmap32>(APicture.Width(), APicture.Height());

  if (LWantBitmap || LBuildUsed) {
    // The used-palette index of each file index once its colour has been added.
    std::array<int32_t, 256> LUsedIndex;
    LUsedIndex.fill(-1);
    const int32_t W = APicture.Width();
    for (int32_t Y = 0; Y < APicture.Height(); ++Y) {
      const uint8_t* LSrc = APicture.ScanLine(Y);
      TColor32* LDst = LBitmap ? LBitmap->ScanLine(Y) : nullptr;
      for (int32_t X = 0; X < W; ++X) {
        uint32_t LIndex;
        switch (LBits) {
          case 1: LIndex = (LSrc[X >> 3] >> (7 - (X & 7))) & 1u; break;
          case 4: LIndex = (X & 1) ? LSrc[X >> 1] & 0x0Fu : LSrc[X >> 1] >> 4; break;
          default: LIndex = LSrc[X]; break;
        }
        if (LDst) LDst[X] = LLookup[LIndex];
        if (LBuildUsed && int32_t(LIndex) < LCount) {
          int32_t& U = LUsedIndex[LIndex];
          if (U >= 0) {
            ++LUsed->PColors(U)->UsageCount;
          } else {
            try {
              U = LUsed->IndexOfOrAddStdRGB(LFile->GetStdRGB(int32_t(LIndex)));
            } catch (const Exception&) {
              // Without a used palette the picture still imports.
              LUsed.reset();
              LBuildUsed = false;
            }
          }
        }
      }
      if (!LDst && !LBuildUsed) break;
    }
  }

  ABitmap32 = std::move(LBitmap);
  if (AParts & ipFilePalette) AFilePalette = std::move(LFile);
  AUsedPalette = std::move(LUsed);
}

// 24 and 32 bits (B, G, R and B, G, R, A in memory) and every other depth the
// codec widens to B, G, R, A: the same reading, alpha ignored.
void ImportTrueColor(const TCvPicture& APicture, std::unique_ptr<TBitmap32>& ABitmap32,
                     std::unique_ptr<TCvPalette256>& AFilePalette, std::unique_ptr<TCvPalette256>& AUsedPalette,
                     TCvImportParts AParts) {
  const bool LWantBitmap = (AParts & ipBitmap) != 0;
  const bool LWantPalettes = (AParts & (ipFilePalette | ipUsedPalette)) != 0;
  std::unique_ptr<TBitmap32> LBitmap;
  if (LWantBitmap) LBitmap = std::make_unique<TBitmap32>(APicture.Width(), APicture.Height());
  // Both palettes receive the same colours in the same order: build one.
  std::unique_ptr<TUsedColors> LColors;
  if (LWantPalettes) LColors = std::make_unique<TUsedColors>();

  const size_t LStep = APicture.StorageBits() / 8;
  const int32_t W = APicture.Width();
  for (int32_t Y = 0; Y < APicture.Height(); ++Y) {
    const bool LBuilding = LColors && LColors->Building();
    if (!LWantBitmap && !LBuilding) break;
    const uint8_t* LSrc = APicture.ScanLine(Y);
    if (LWantBitmap) {
      TColor32* LDst = LBitmap->ScanLine(Y);
      for (int32_t X = 0; X < W; ++X, LSrc += LStep)
        LDst[X] = COpaque | uint32_t(LSrc[2]) << 16 | uint32_t(LSrc[1]) << 8 | LSrc[0];
      if (LBuilding)
        for (int32_t X = 0; X < W && LColors->Building(); ++X) LColors->Add(LDst[X] & 0x00FFFFFFu);
    } else {
      for (int32_t X = 0; X < W && LColors->Building(); ++X, LSrc += LStep)
        LColors->Add(uint32_t(LSrc[2]) << 16 | uint32_t(LSrc[1]) << 8 | LSrc[0]);
    }
  }

  std::unique_ptr<TCvPalette256> LPalette = LColors ? LColors->Take() : nullptr;
  ABitmap32 = std::move(LBitmap);
  if (LPalette) {
    if ((AParts & ipFilePalette) && (AParts & ipUsedPalette)) AFilePalette = CopyOf(*LPalette);
    else if (AParts & ipFilePalette) AFilePalette = std::move(LPalette);
    if (AParts & ipUsedPalette) AUsedPalette = std::move(LPalette);
  }
}

}  // namespace

void BitmapToBitmap32(const TCvPicture& ABitmap, std::unique_ptr<TBitmap32>& ABitmap32,
                      std::unique_ptr<TCvPalette256>& AFilePalette, std::unique_ptr<TCvPalette256>& AUsedPalette,
                      TCvImportParts AParts) {
  ABitmap32.reset();
  AFilePalette.reset();
  AUsedPalette.reset();
  AParts &= ipBitmap | ipFilePalette | ipUsedPalette;
  if (AParts == 0) return;
  CheckPictureSize(ABitmap.Width(), ABitmap.Height());
  // The rows must hold what the depth says; a picture made otherwise than by
  // a decoder could disagree.
  const size_t LRowBytes = (size_t(ABitmap.Width()) * ABitmap.StorageBits() + 7) / 8;
  if (ABitmap.Stride() < LRowBytes || ABitmap.Pixels().size() < ABitmap.Stride() * size_t(ABitmap.Height()))
    RaiseInternalError();
  try {
    switch (ABitmap.BitsPerPixel()) {
      case 1:
      case 4:
      case 8: ImportIndexed(ABitmap, ABitmap32, AFilePalette, AUsedPalette, AParts); break;
      case 16:
      case 24:
      case 32: ImportTrueColor(ABitmap, ABitmap32, AFilePalette, AUsedPalette, AParts); break;
      default: RaiseInternalError();
    }
  } catch (...) {
    ABitmap32.reset();
    AFilePalette.reset();
    AUsedPalette.reset();
    throw;
  }
}

void PngToBitmap32(const TCvPicture& AImage, std::unique_ptr<TBitmap32>& ABitmap32,
                   std::unique_ptr<TCvPalette256>& AFilePalette, std::unique_ptr<TCvPalette256>& AUsedPalette,
                   TCvImportParts AParts) {
  BitmapToBitmap32(AImage, ABitmap32, AFilePalette, AUsedPalette, AParts);
}

void GifToBitmap32(const TCvPicture& AImage, std::unique_ptr<TBitmap32>& ABitmap32,
                   std::unique_ptr<TCvPalette256>& AFilePalette, std::unique_ptr<TCvPalette256>& AUsedPalette,
                   TCvImportParts AParts) {
  BitmapToBitmap32(AImage, ABitmap32, AFilePalette, AUsedPalette, AParts);
}
