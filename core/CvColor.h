#pragma once
// One colour, given in sRGB bytes or in linear light, converting lazily
// between the two. All colour arithmetic runs on the linear form; the sRGB
// bytes are what files and bitmaps store.
#include <cstdint>

#include "core/CvExceptions.h"

struct TCvStdRGBColor {
  uint8_t R, G, B;
  bool operator==(const TCvStdRGBColor&) const = default;
};

inline TCvStdRGBColor StdRGBColor(uint8_t R, uint8_t G, uint8_t B) { return {R, G, B}; }

struct TCvLinRGBColor {
  double R, G, B;
  bool operator==(const TCvLinRGBColor&) const = default;
  // Lowers AMin and raises AMax channel by channel so that both bound this colour.
  void ExtendRange(TCvLinRGBColor& AMin, TCvLinRGBColor& AMax) const;
};

inline TCvLinRGBColor LinRGBColor(double R, double G, double B) { return {R, G, B}; }

// Luminance weights of the linear channels; the colour distance uses the same.
constexpr double CvLumR = 0.212655;
constexpr double CvLumG = 0.715158;
constexpr double CvLumB = 0.072187;

// The luminance-weighted distance, squared (comparisons need no root).
inline double CvColorDistance2(const TCvLinRGBColor& A, const TCvLinRGBColor& B) {
  const double dr = A.R - B.R, dg = A.G - B.G, db = A.B - B.B;
  return CvLumR * dr * dr + CvLumG * dg * dg + CvLumB * db * db;
}

// The record is a plain 64-byte value: copied whole (caches and flags
// included) and zero-filled means "empty". Getters fill caches, so the cache
// fields are mutable: a colour shared between threads is read only after its
// caches were filled (palettes do it in FillCaches).
struct TCvColor {
  int32_t UsageCount = 0;
  double Scratch = 0.0;
  mutable bool StdRGBValid = false;
  mutable bool LinRGBValid = false;
  mutable bool GrayValid = false;
  mutable bool LuminanceValid = false;
  mutable TCvStdRGBColor StdRGB{0, 0, 0};
  mutable TCvLinRGBColor LinRGB{0.0, 0.0, 0.0};
  mutable double Luminance = 0.0;
  mutable uint8_t Gray = 0;
  bool Skip = false;

  // Initialisers: a fresh colour (Skip cleared, caches dropped); UsageCount and Scratch stay.
  void InitStdRGBBytes(uint8_t R, uint8_t G, uint8_t B);
  void InitStdRGB(const TCvStdRGBColor& AColor);
  void InitLinRGBValues(double R, double G, double B);
  void InitLinRGB(const TCvLinRGBColor& ALinRGB);
  void InitGray(double AValue);

  // Setters: change an entry that already has a role; Skip and UsageCount stay.
  void SetStdRGB(const TCvStdRGBColor& AColor);
  void SetRGBQuad(int32_t AValue);
  void SetLinRGB(const TCvLinRGBColor& ALinRGB) {
    if (LinRGBValid && LinRGB == ALinRGB) return;
    StoreLinearOnly(ALinRGB);
  }
  void SetGray(double AValue);
  double MakeGray();

  // Fast paths inline: these are read in every inner loop.
  const TCvStdRGBColor& GetStdRGB() const { return StdRGBValid ? StdRGB : ComputeStdRGB(); }
  const TCvLinRGBColor& GetLinRGB() const { return LinRGBValid ? LinRGB : ComputeLinRGB(); }
  double GetLuminance() const { return LuminanceValid ? Luminance : ComputeLuminance(); }
  uint8_t GetGray() const;
  int32_t ToRGBQuad() const;
  bool IsGray() const;

  TCvLinRGBColor GetHSL() const;
  void SetHSL(const TCvLinRGBColor& AHSL);
  TCvLinRGBColor GetXYZ() const;
  void SetXYZ(const TCvLinRGBColor& AXYZ);
  TCvLinRGBColor GetLab() const;
  void SetLab(const TCvLinRGBColor& ALab);

private:
  const TCvStdRGBColor& ComputeStdRGB() const;
  const TCvLinRGBColor& ComputeLinRGB() const;
  double ComputeLuminance() const;
  // The dithering passes set every pixel several times: inline.
  void StoreLinearOnly(const TCvLinRGBColor& ALinRGB) {
    StdRGBValid = GrayValid = LuminanceValid = false;
    LinRGB = ALinRGB;
    LinRGBValid = true;
  }
};

using PCvColor = TCvColor*;

static_assert(sizeof(TCvColor) == 64, "TCvColor is a 64-byte record");

// The sRGB transfer of an encoded fraction 0..1 to linear light.
double SRGBFractionToLinear(double AFraction);
double SRGBToLinear(double AValue);
double SRGB2ToLinear(int32_t ALevel);
double SRGB3ToLinear(int32_t ALevel);
double SRGB4ToLinear(int32_t ALevel);
double SRGB5ToLinear(int32_t ALevel);
double SRGB6ToLinear(int32_t ALevel);
// sRGB-encoded value 0..255 of a linear value, neither clamped nor rounded.
double LinearToSRGB(double AValue);
// The nearest 3-bit sRGB level of a linear value.
int32_t LinearToSRGB3(double AValue);
// The colour two alternating frames showing A and B appear as.
TCvLinRGBColor LinRGBAverage(const TCvLinRGBColor& A, const TCvLinRGBColor& B);

// Linear value of each sRGB byte, computed once: the hot paths read this
// table instead of evaluating the transfer function.
extern const double* const CvSRGBToLinearTable;
