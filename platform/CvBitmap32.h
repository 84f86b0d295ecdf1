#pragma once
// The 32-bit picture every import, resize and preview passes around: Width x
// Height pixels of $AARRGGBB, rows from the top, no padding between rows.
// Header-only so that the Qt-free core can use it without linking platform.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/CvExceptions.h"

using TColor32 = uint32_t;

constexpr TColor32 CvColor32(uint8_t AR, uint8_t AG, uint8_t AB, uint8_t AA = 0xFF) {
  return (TColor32(AA) << 24) | (TColor32(AR) << 16) | (TColor32(AG) << 8) | TColor32(AB);
}
constexpr uint8_t RedComponent(TColor32 AColor) { return uint8_t(AColor >> 16); }
constexpr uint8_t GreenComponent(TColor32 AColor) { return uint8_t(AColor >> 8); }
constexpr uint8_t BlueComponent(TColor32 AColor) { return uint8_t(AColor); }
constexpr uint8_t AlphaComponent(TColor32 AColor) { return uint8_t(AColor >> 24); }

// A rectangle of pixels: Left and Top inside, Right and Bottom just outside.
struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  int32_t Width() const noexcept { return Right - Left; }
  int32_t Height() const noexcept { return Bottom - Top; }
  bool IsEmpty() const noexcept { return Right <= Left || Bottom <= Top; }
  static TRect Bounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) noexcept {
    return TRect{ALeft, ATop, ALeft + AWidth, ATop + AHeight};
  }
  void Offset(int32_t ADX, int32_t ADY) noexcept {
    Left += ADX;
    Right += ADX;
    Top += ADY;
    Bottom += ADY;
  }
  bool operator==(const TRect&) const = default;
};

class TBitmap32 {
public:
  TBitmap32() = default;
  TBitmap32(int32_t AWidth, int32_t AHeight) { SetSize(AWidth, AHeight); }

  int32_t Width() const noexcept { return FWidth; }
  int32_t Height() const noexcept { return FHeight; }
  bool Empty() const noexcept { return FWidth == 0 || FHeight == 0; }

  // New size; the pixels become 0 (transparent black) when the size changes
  // and are kept when it does not. A negative side is an internal error.
  void SetSize(int32_t AWidth, int32_t AHeight) {
    if (AWidth < 0 || AHeight < 0) RaiseInternalError();
    if (AWidth == FWidth && AHeight == FHeight) return;
    std::vector<TColor32> LBits(size_t(AWidth) * size_t(AHeight), 0);
    FBits.swap(LBits);
    FWidth = AWidth;
    FHeight = AHeight;
  }
  void SetWidth(int32_t AWidth) { SetSize(AWidth, FHeight); }
  void SetHeight(int32_t AHeight) { SetSize(FWidth, AHeight); }

  // Every pixel, row after row from the top.
  TColor32* Bits() noexcept { return FBits.data(); }
  const TColor32* Bits() const noexcept { return FBits.data(); }

  // Row Y (0 = top). No range check: callers loop over 0..Height-1.
  TColor32* ScanLine(int32_t AY) noexcept { return FBits.data() + size_t(AY) * size_t(FWidth); }
  const TColor32* ScanLine(int32_t AY) const noexcept {
    return FBits.data() + size_t(AY) * size_t(FWidth);
  }

  // Pixel (X, Y). No range check; use PixelS where coordinates may be outside.
  TColor32 GetPixel(int32_t AX, int32_t AY) const noexcept { return ScanLine(AY)[AX]; }
  void SetPixel(int32_t AX, int32_t AY, TColor32 AValue) noexcept { ScanLine(AY)[AX] = AValue; }

  // Checked access: reading outside gives 0, writing outside does nothing.
  bool Contains(int32_t AX, int32_t AY) const noexcept {
    return AX >= 0 && AY >= 0 && AX < FWidth && AY < FHeight;
  }
  TColor32 GetPixelS(int32_t AX, int32_t AY) const noexcept {
    return Contains(AX, AY) ? GetPixel(AX, AY) : 0;
  }
  void SetPixelS(int32_t AX, int32_t AY, TColor32 AValue) noexcept {
    if (Contains(AX, AY)) SetPixel(AX, AY, AValue);
  }

  // Every pixel := AFillColor.
  void Clear(TColor32 AFillColor = 0) noexcept { std::fill(FBits.begin(), FBits.end(), AFillColor); }

  // The rectangle [ALeft, ARight) x [ATop, ABottom) clipped to the picture := AColor.
  void FillRect(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom, TColor32 AColor) noexcept {
    ALeft = std::max(ALeft, 0);
    ATop = std::max(ATop, 0);
    ARight = std::min(ARight, FWidth);
    ABottom = std::min(ABottom, FHeight);
    if (ALeft >= ARight) return;
    for (int32_t Y = ATop; Y < ABottom; ++Y) std::fill(ScanLine(Y) + ALeft, ScanLine(Y) + ARight, AColor);
  }

  // The alpha byte of every pixel := AAlpha, colours untouched.
  void ResetAlpha(uint8_t AAlpha = 0xFF) noexcept {
    const TColor32 LAlpha = TColor32(AAlpha) << 24;
    for (TColor32& P : FBits) P = (P & 0x00FFFFFF) | LAlpha;
  }

  // Size and pixels of ASource.
  void Assign(const TBitmap32& ASource) {
    if (this != &ASource) *this = ASource;
  }

  bool operator==(const TBitmap32& AOther) const = default;

private:
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  std::vector<TColor32> FBits;
};
