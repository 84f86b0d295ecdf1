/*
 * Converts colours between sRGB bytes and linear light and keeps TCvColor's caches consistent.
 * Each Init or Set stores one form and marks the others invalid; the Compute helpers rebuild sRGB
 * from linear, linear from sRGB (through a 256-entry table built at static initialisation), and
 * luminance from linear, setting their valid flags as they go. HSL, XYZ and Lab are derived from
 * the linear form on every call, and their setters store a linear value only, returning early when
 * the target already matches.
 */
#include "core/CvColor.h"

#include <array>
#include <cmath>

#include "core/CvRound.h"

namespace {

// x^y as the general real power (0^y = 0 for y > 0).
double Power(double x, double y) { return std::pow(x, y); }

double LinearToEncoded(double AValue) {
  return AValue <= 0.0031308 ? 12.92 * AValue : 1.055 * Power(AValue, 0.4166666666666667) - 0.055;
}


double HueToRGB(double p, double q, double t) {
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (6 * t < 1) return p + (q - p) * 6 * t;
  if (2 * t < 1) return q;
  if (3 * t < 2) return p + (q - p) * (2.0 / 3.0 - t) * 6;
  return p;
}

constexpr double kLabEpsilon = 0.008856;
constexpr double kLab16Over116 = 0.13793103448275862;

// Cube root above the epsilon, and below it the straight segment 7.787 t + 16/116, which LabFInv
// undoes.
double LabF(double t) { return t > kLabEpsilon ? Power(t, 1.0 / 3.0) : 7.787 * t + kLab16Over116; }
double LabFInv(double f) {
  const double f3 = f * f * f;
  return f3 > kLabEpsilon ? f3 : (f - kLab16Over116) / 7.787;
}

}  // namespace

double SRGBFractionToLinear(double AFraction) {
  return AFraction <= 0.04045 ? AFraction / 12.92 : Power((AFraction + 0.055) / 1.055, 2.4);
}

namespace {
// Built once before first use: entry i holds the linear value of i/255, so entry 0 is 0 and entry
// 255 is 1.
const std::array<double, 256> kSRGBTable = [] {
  std::array<double, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = SRGBFractionToLinear(i / 255.0);
  return t;
}();
}  // namespace

const double* const CvSRGBToLinearTable = kSRGBTable.data();

double SRGBToLinear(double AValue) { return SRGBFractionToLinear(AValue / 255.0); }
double SRGB2ToLinear(int32_t ALevel) { return SRGBFractionToLinear(ALevel / 3.0); }
double SRGB3ToLinear(int32_t ALevel) { return SRGBFractionToLinear(ALevel / 7.0); }
double SRGB4ToLinear(int32_t ALevel) { return SRGBFractionToLinear(ALevel / 15.0); }
double SRGB5ToLinear(int32_t ALevel) { return SRGBFractionToLinear(ALevel / 31.0); }
double SRGB6ToLinear(int32_t ALevel) { return SRGBFractionToLinear(ALevel / 63.0); }

double LinearToSRGB(double AValue) { return LinearToEncoded(AValue) * 255.0; }

int32_t LinearToSRGB3(double AValue) {
  double v = LinearToEncoded(AValue) * 7.0;
  // The negated test also sends a NaN to level 0; linear 1.0 gives 7.
  if (!(v > 0.0)) return 0;
  if (v > 7.0) v = 7.0;
  return CvRound(v);
}

TCvLinRGBColor LinRGBAverage(const TCvLinRGBColor& A, const TCvLinRGBColor& B) {
  return {(A.R + B.R) / 2, (A.G + B.G) / 2, (A.B + B.B) / 2};
}

void TCvLinRGBColor::ExtendRange(TCvLinRGBColor& AMin, TCvLinRGBColor& AMax) const {
  if (R < AMin.R) AMin.R = R;
  if (G < AMin.G) AMin.G = G;
  if (B < AMin.B) AMin.B = B;
  if (R > AMax.R) AMax.R = R;
  if (G > AMax.G) AMax.G = G;
  if (B > AMax.B) AMax.B = B;
}

void TCvColor::InitStdRGBBytes(uint8_t R, uint8_t G, uint8_t B) { InitStdRGB({R, G, B}); }

void TCvColor::InitStdRGB(const TCvStdRGBColor& AColor) {
  Skip = false;
  LinRGBValid = GrayValid = LuminanceValid = false;
  StdRGB = AColor;
  StdRGBValid = true;
}

void TCvColor::InitLinRGBValues(double R, double G, double B) { InitLinRGB({R, G, B}); }

void TCvColor::InitLinRGB(const TCvLinRGBColor& ALinRGB) {
  Skip = false;
  StdRGBValid = GrayValid = LuminanceValid = false;
  LinRGB = ALinRGB;
  LinRGBValid = true;
}

// The three luminance weights sum to 1, so a gray's luminance equals its linear value and can be
// cached directly.
void TCvColor::InitGray(double AValue) {
  Skip = false;
  StdRGBValid = GrayValid = false;
  LinRGB = {AValue, AValue, AValue};
  Luminance = AValue;
  LinRGBValid = LuminanceValid = true;
}

void TCvColor::SetStdRGB(const TCvStdRGBColor& AColor) {
  // An unchanged colour keeps its filled caches.
  if (StdRGBValid && StdRGB == AColor) return;
  LinRGBValid = GrayValid = LuminanceValid = false;
  StdRGB = AColor;
  StdRGBValid = true;
}

void TCvColor::SetRGBQuad(int32_t AValue) {
  const auto v = static_cast<uint32_t>(AValue);
  SetStdRGB({static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
}

void TCvColor::SetGray(double AValue) {
  StdRGBValid = GrayValid = false;
  LinRGB = {AValue, AValue, AValue};
  Luminance = AValue;
  LinRGBValid = LuminanceValid = true;
}

double TCvColor::MakeGray() {
  const double l = GetLuminance();
  SetGray(l);
  return l;
}

const TCvStdRGBColor& TCvColor::ComputeStdRGB() const {
  // A Compute needs the other form to be valid; a zero-filled colour has neither, so reading it
  // raises an internal error.
  if (!LinRGBValid) RaiseInternalError();
  StdRGB = {CvRoundByte(LinearToSRGB(LinRGB.R)), CvRoundByte(LinearToSRGB(LinRGB.G)),
            CvRoundByte(LinearToSRGB(LinRGB.B))};
  StdRGBValid = true;
  return StdRGB;
}

const TCvLinRGBColor& TCvColor::ComputeLinRGB() const {
  if (!StdRGBValid) RaiseInternalError();
  // Table lookups instead of the power function, since every byte has a precomputed entry.
  LinRGB = {kSRGBTable[StdRGB.R], kSRGBTable[StdRGB.G], kSRGBTable[StdRGB.B]};
  LinRGBValid = true;
  return LinRGB;
}

double TCvColor::ComputeLuminance() const {
  const TCvLinRGBColor& c = GetLinRGB();
  Luminance = CvLumR * c.R + CvLumG * c.G + CvLumB * c.B;
  LuminanceValid = true;
  return Luminance;
}

uint8_t TCvColor::GetGray() const {
  if (!GrayValid) {
    // The sRGB byte of the luminance, for example luminance 1.0 gives 255.
    Gray = CvRoundByte(LinearToSRGB(GetLuminance()));
    GrayValid = true;
  }
  return Gray;
}

int32_t TCvColor::ToRGBQuad() const {
  const TCvStdRGBColor& c = GetStdRGB();
  return (int32_t(c.R) << 16) | (int32_t(c.G) << 8) | int32_t(c.B);
}

bool TCvColor::IsGray() const {
  const TCvStdRGBColor& c = GetStdRGB();
  return c.R == c.G && c.R == c.B;
}

// HSL of the linear channels, returned as hue, saturation, lightness in the R, G, B fields; a
// colour with equal channels gets hue and saturation 0.
TCvLinRGBColor TCvColor::GetHSL() const {
  const TCvLinRGBColor& c = GetLinRGB();
  const double mx = std::max(c.R, std::max(c.G, c.B));
  const double mn = std::min(c.R, std::min(c.G, c.B));
  const double l = (mx + mn) / 2;
  const double delta = mx - mn;
  if (delta == 0) return {0, 0, l};
  const double s = l < 0.5 ? delta / (mx + mn) : delta / (2 - mx - mn);
  const double dr = ((mx - c.R) / 6 + delta / 2) / delta;
  const double dg = ((mx - c.G) / 6 + delta / 2) / delta;
  const double db = ((mx - c.B) / 6 + delta / 2) / delta;
  double h;
  // For pure red (1, 0, 0): delta 1, dg = db = 2/3, so h = 0.
  if (c.R == mx)
    h = db - dg;
  else if (c.G == mx)
    h = 1.0 / 3.0 + dr - db;
  else
    h = 2.0 / 3.0 + dg - dr;
  if (h < 0) h += 1;
  if (h > 1) h -= 1;
  return {h, s, l};
}

void TCvColor::SetHSL(const TCvLinRGBColor& AHSL) {
  // The early return needs exact equality of all three components.
  if (GetHSL() == AHSL) return;
  const double h = AHSL.R, s = AHSL.G, l = AHSL.B;
  if (s == 0) {
    StoreLinearOnly({l, l, l});
    return;
  }
  const double q = l < 0.5 ? l * (1 + s) : l + s - s * l;
  const double p = 2 * l - q;
  StoreLinearOnly({HueToRGB(p, q, h + 1.0 / 3.0), HueToRGB(p, q, h), HueToRGB(p, q, h - 1.0 / 3.0)});
}

TCvLinRGBColor TCvColor::GetXYZ() const {
  const TCvLinRGBColor& c = GetLinRGB();
  // Channels scaled to 0..100, so white has Y = 100.
  const double r = c.R * 100, g = c.G * 100, b = c.B * 100;
  return {0.4124564 * r + 0.3575761 * g + 0.1804375 * b, 0.2126729 * r + 0.7151522 * g + 0.0721750 * b,
          0.0193339 * r + 0.1191920 * g + 0.9503041 * b};
}

void TCvColor::SetXYZ(const TCvLinRGBColor& AXYZ) {
  if (GetXYZ() == AXYZ) return;
  const double x = AXYZ.R / 100, y = AXYZ.G / 100, z = AXYZ.B / 100;
  StoreLinearOnly({3.2404542 * x - 1.5371385 * y - 0.4985314 * z, -0.9692660 * x + 1.8760108 * y + 0.0415560 * z,
                   0.0556434 * x - 0.2040259 * y + 1.0572252 * z});
}

TCvLinRGBColor TCvColor::GetLab() const {
  const TCvLinRGBColor xyz = GetXYZ();
  // Normalised by the reference white 95.047, 100, 108.883 before the Lab curve.
  const double fx = LabF(xyz.R / 95.047), fy = LabF(xyz.G / 100), fz = LabF(xyz.B / 108.883);
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

void TCvColor::SetLab(const TCvLinRGBColor& ALab) {
  if (GetLab() == ALab) return;
  // Inverts GetLab step by step, then goes through SetXYZ, which stores linear values only.
  const double fy = (ALab.R + 16) / 116;
  const double fx = ALab.G / 500 + fy;
  const double fz = fy - ALab.B / 200;
  SetXYZ({LabFInv(fx) * 95.047, LabFInv(fy) * 100, LabFInv(fz) * 108.883});
}
