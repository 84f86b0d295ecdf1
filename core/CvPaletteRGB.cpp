/*
 * Models a palette as every combination of three per-channel level lists, each level kept as a
 * linear value and as its sRGB byte, so a palette of many thousands of colours costs a few hundred
 * numbers. An index packs the level indexes as (r * green count + g) * blue count + b; FindNearest
 * builds such an index and Split takes it apart. Factories fill the levels for fixed bit depths
 * and for particular level sets, and may add a gray TCvPalette256 that FindNearestGray and
 * FindNearestGrayLin search instead; their results index that gray list, not the full palette.
 */
#include "core/CvPaletteRGB.h"

#include <algorithm>
#include <cmath>

#include "core/CvRound.h"

const std::array<const char*, CvPaletteTypeCount> CvPaletteTypeCaptions = {
    "RGB888",
    "RGB777",
    "RGB666",
    "RGB565",
    "RGB555",
    "RGB444",
    "RGB333",
    "RGB332",
    "RGB222",
    "RGB111",
    "",
    "Black/white",
    "White/black",
    "Fixed",
    "Optimized",
    "Optimized (bruteforce)",
    "Auto",
    "Color",
    "Gate Array (sRGB)",
    "Gate Array (RGB)",
    "ASIC (sRGB)",
    "ASIC (RGB)",
    "CPC Plus",
    "Black/Red/Yellow/White",
    "Yamaha V9938",
    "Yamaha V9958",
    "YJK",
    "YJK+YAE",
    "YUV",
    "Pulsar (205)",
    "Linear",
    "Alone (160)",
    "RGB (128)",
    "Orthodox",
    "15 colors",
    "16 from 256 colors",
    "15 colors (single byte)",
    "15 colors (double byte)",
    "64 colors (single byte)",
    "64 colors (double byte)",
    "MSX",
    "Amstrad CPC",
    "EMU",
    "EmuStudio",
    "Virtual Vector",
    "DDp",
    "B/Green/Red/Brown (low intensity)",
    "B/Green/Red/Yellow (high intensity)",
    "B/Cyan/Magenta/Gray (low intensity)",
    "B/Cyan/Magenta/White (high intensity)",
    "B/Cyan/Red/Gray (low intensity)",
    "B/Cyan/Red/White (high intensity)",
    "v1.0",
    "v1.1",
    "v1.1 (Gray)",
    "5 colors",
    "8 colors",
    "16 colors",
    "Black + RGB",
    "White + RGB",
    "4096 colors",
    "8 colors (gray)",
    "16 colors (gray)",
    "Black + Gray",
    "White + Gray",
    "Calculated",
    "MSX",
    "Coleco ADAM",
    "Convert9918",
    "Standard",
    "Gray (PMD 85-3)",
    "Gray (Didaktik Alfa)",
    "Color RGB (PMD 85-1/2/2A)",
    "Color RGB (PMD 85-3)",
    "Color TV (PMD 85-3)",
    "Custom",
    "ColorAce",
    "EGA (00, 55, AA, FF)",
    "EGA + PWM 1 bit",
    "EGA + PWM 2 bit",
    "EGA + PWM 3 bit",
    "Pentevo (00, 5D, A2, FF)",
    "Pentevo + PWM 1 bit",
    "Pentevo + PWM 2 bit",
    "Pentevo + PWM 3 bit",
    "Video DAC",
    "Dark",
    "Light",
    "2 colors",
    "4 colors",
    "16 colors",
    "256 colors",
    "Kegs32 RGB",
    "CiderPress RGB",
    "Old AppleWin NTSC",
    "New AppleWin NTSC",
    "Wikipedia NTSC",
    "tohgr NTSC DHGR",
    "tohgr NTSC HGR",
    "Super Convert RGB",
    "Jace NTSC",
    "Quorvane NTSC",
    "Atari ST",
    "Atari STE"
};

namespace {
double FractionToLinear(double c) { return SRGBFractionToLinear(c); }
}  // namespace

// The byte is derived by converting the linear level back to sRGB and rounding; AddExact serves
// level sets whose bytes are fixed in advance.
void TCvChannelLevels::Add(double ALinear) { AddExact(ALinear, CvRoundByte(LinearToSRGB(ALinear))); }

void TCvChannelLevels::AddExact(double ALinear, uint8_t AByte) {
  // At most 256 levels per channel, so a level index always fits the uint8_t outputs of
  // GetLevelIndexes.
  if (Count >= 256) RaiseInternalError();
  Linear[Count] = ALinear;
  Bytes[Count] = AByte;
  ++Count;
}

void TCvChannelLevels::Bracket(double AValue, int32_t& ALow, int32_t& AHigh) const {
  if (Count == 0) RaiseInternalError();
  // Values outside the levels clamp to a single level, giving equal low and high. Example with
  // levels {0, 0.2, 1}: 0.5 finds 1 at index 2, giving low 1, high 2; 0.2 finds index 1, giving
  // low 0, high 1.
  if (AValue <= Linear[0]) {
    ALow = AHigh = 0;
    return;
  }
  if (AValue >= Linear[Count - 1]) {
    ALow = AHigh = Count - 1;
    return;
  }
  // Levels ascend, so the first level at or above the value closes the
  // first bracketing pair.
  const double* hi = std::lower_bound(Linear.data() + 1, Linear.data() + Count, AValue);
  const int32_t j = int32_t(hi - Linear.data());
  // NaN passes both clamps because every comparison with it is false, and reaches this check.
  if (j >= Count || !(Linear[j - 1] <= AValue)) RaiseInternalError();  // unordered levels or NaN
  ALow = j - 1;
  AHigh = j;
}

int32_t TCvChannelLevels::Nearest(double AValue) const {
  int32_t lo, hi;
  Bracket(AValue, lo, hi);
  // A value exactly halfway between two levels takes the lower one.
  return std::abs(AValue - Linear[hi]) < std::abs(AValue - Linear[lo]) ? hi : lo;
}

int32_t TCvChannelLevels::IndexOfByte(uint8_t AByte) const {
  for (int32_t i = 0; i < Count; ++i)
    if (Bytes[i] == AByte) return i;
  return -1;
}

std::unique_ptr<TCvPaletteRGB> TCvPaletteRGB::CreateEmpty() { return std::unique_ptr<TCvPaletteRGB>(new TCvPaletteRGB()); }

// Each channel gets 2^bits levels evenly spaced in sRGB and stored in linear; e.g. 2 bits give
// fractions 0, 1/3, 2/3 and 1.
std::unique_ptr<TCvPaletteRGB> TCvPaletteRGB::CreateBits(int32_t ARBits, int32_t AGBits, int32_t ABBits, bool AGray) {
  if (ARBits < 1 || ARBits > 8 || AGBits < 1 || AGBits > 8 || ABBits < 1 || ABBits > 8) RaiseInternalError();
  auto p = CreateEmpty();
  auto fill = [](TCvChannelLevels& L, int32_t bits) {
    const int32_t n = 1 << bits;
    for (int32_t i = 0; i < n; ++i) L.Add(FractionToLinear(double(i) / (n - 1)));
  };
  fill(p->FR, ARBits);
  fill(p->FG, AGBits);
  fill(p->FB, ABBits);
  if (AGray) {
    // The gray list has as many steps as the channel with the fewest bits; e.g. RGB332 gets 4
    // grays.
    const int32_t m = std::min(ARBits, std::min(AGBits, ABBits));
    const int32_t n = 1 << m;
    p->FGrayPalette = std::make_unique<TCvPalette256>();
    p->FGrayPalette->BeginUpdate();
    for (int32_t i = 0; i < n; ++i) {
      const double v = FractionToLinear(double(i) / (n - 1));
      // Each gray is snapped to the nearest real palette colour, so an entry can be slightly
      // tinted when channels differ in level count, as with RGB332.
      p->FGrayPalette->AddLinRGB(p->GetLinRGB(p->FindNearest({v, v, v})));
    }
    p->FGrayPalette->EndUpdate();
    p->FGrayPalette->FillCaches();
    p->FUseGray = true;
  }
  return p;
}

std::unique_ptr<TCvPaletteRGB> TCvPaletteRGB::Create(TCvPaletteType AType, bool AGray) {
  using T = TCvPaletteType;
  switch (AType) {
    case T::ptRGB888: return CreateBits(8, 8, 8, AGray);
    case T::ptRGB777: return CreateBits(7, 7, 7, AGray);
    case T::ptRGB666: return CreateBits(6, 6, 6, AGray);
    case T::ptRGB565: return CreateBits(5, 6, 5, AGray);
    case T::ptRGB555: return CreateBits(5, 5, 5, AGray);
    case T::ptRGB444: return CreateBits(4, 4, 4, AGray);
    case T::ptRGB333:
    // This type shares RGB333's levels. Types not listed here raise.
    case T::ptMSX9938: return CreateBits(3, 3, 3, AGray);
    case T::ptRGB332: return CreateBits(3, 3, 2, AGray);
    case T::ptRGB222: return CreateBits(2, 2, 2, AGray);
    case T::ptRGB111: return CreateBits(1, 1, 1, AGray);
    case T::ptMSX9958: return CreateMSX9958(AGray);
    case T::ptEvoEGA:
    case T::ptEvoEGAPWM1:
    case T::ptEvoEGAPWM2:
    case T::ptEvoEGAPWM3:
    case T::ptPentevo:
    case T::ptPentevoPWM1:
    case T::ptPentevoPWM2:
    case T::ptPentEvoPWM3: return CreatePWM(AType, AGray);
    default: RaiseInternalError();
  }
}

// Grays come from the red levels only; in each factory here red's levels are also green's and
// blue's, so every gray is a palette colour. Unlike CreateBits the list has one gray per red
// level.
void TCvPaletteRGB::GraysFromRLevels() {
  FGrayPalette = std::make_unique<TCvPalette256>();
  FGrayPalette->BeginUpdate();
  for (int32_t i = 0; i < FR.Count; ++i) FGrayPalette->AddLinRGB({FR.Linear[i], FR.Linear[i], FR.Linear[i]});
  FGrayPalette->EndUpdate();
  // Gray searches run from pool jobs at once: nothing may be left to fill lazily.
  FGrayPalette->FillCaches();
  FUseGray = true;
}

namespace {
constexpr int32_t kMSXCodes[8] = {0, 4, 9, 13, 18, 22, 27, 31};
constexpr int32_t kMSXBlueCodes[4] = {0, 11, 21, 31};
}  // namespace

std::unique_ptr<TCvPaletteRGB> TCvPaletteRGB::CreateMSX9958(bool AGray) {
  auto p = CreateEmpty();
  // The eight codes on a 0..31 scale serve all three channels, giving 8 * 8 * 8 = 512 colours.
  for (int32_t code : kMSXCodes) p->FR.Add(FractionToLinear(code / 31.0));
  p->FG = p->FR;
  p->FB = p->FR;
  if (AGray) p->GraysFromRLevels();
  return p;
}

std::unique_ptr<TCvPaletteRGB> TCvPaletteRGB::CreateMSX256() {
  auto p = CreateEmpty();
  for (int32_t code : kMSXCodes) p->FR.Add(FractionToLinear(code / 31.0));
  p->FG = p->FR;
  // Blue has only four codes, so the palette has 8 * 8 * 4 = 256 colours.
  for (int32_t code : kMSXBlueCodes) p->FB.Add(FractionToLinear(code / 31.0));
  return p;
}

std::unique_ptr<TCvPaletteRGB> TCvPaletteRGB::CreatePWM(TCvPaletteType AType, bool AGray) {
  using T = TCvPaletteType;
  if (AType == T::ptVideoDAC) return CreateBits(5, 5, 5, AGray);
  int32_t width;
  bool ega;
  switch (AType) {
    case T::ptEvoEGA: width = 8; ega = true; break;
    case T::ptEvoEGAPWM1: width = 4; ega = true; break;
    case T::ptEvoEGAPWM2: width = 2; ega = true; break;
    case T::ptEvoEGAPWM3: width = 1; ega = true; break;
    case T::ptPentevo: width = 8; ega = false; break;
    case T::ptPentevoPWM1: width = 4; ega = false; break;
    case T::ptPentevoPWM2: width = 2; ega = false; break;
    case T::ptPentEvoPWM3: width = 1; ega = false; break;
    default: RaiseInternalError();
  }
  // Twenty-five points: the four base levels sit at 0, 8, 16 and 24, and the 7 points between each
  // pair are filled below.
  std::array<double, 25> scale{};
  static constexpr uint8_t kPentevoBytes[4] = {0x00, 0x5D, 0xA2, 0xFF};
  for (int32_t k = 0; k < 4; ++k)
    scale[k * 8] = ega ? FractionToLinear(k / 3.0) : SRGBToLinear(kPentevoBytes[k]);
  // Fill each span between base levels by repeated halving in linear light.
  auto split = [&scale](auto&& self, int32_t a, int32_t b) -> void {
    if (b - a < 2) return;
    const int32_t mid = (a + b) / 2;
    // Each midpoint is the mean of its ends in linear light; e.g. span 0..8 fills 4, then 2 and 6,
    // then 1, 3, 5 and 7.
    scale[mid] = (scale[a] + scale[b]) / 2;
    self(self, a, mid);
    self(self, mid, b);
  };
  for (int32_t k = 0; k < 3; ++k) split(split, k * 8, k * 8 + 8);
  auto p = CreateEmpty();
  // The step picks the levels kept: width 8 keeps 4, 4 keeps 7, 2 keeps 13 and 1 keeps all 25,
  // giving 64, 343, 2,197 or 15,625 colours.
  for (int32_t s = 0; s <= 24; s += width) p->FR.Add(scale[s]);
  p->FG = p->FR;
  p->FB = p->FR;
  if (AGray) p->GraysFromRLevels();
  return p;
}

std::unique_ptr<TCvPaletteRGB> TCvPaletteRGB::CreateRGB666Step4(bool AGray) {
  auto p = CreateEmpty();
  // Bytes 0, 4, ..., 252 give 64 levels with their bytes stored as written rather than rounded
  // back from linear.
  for (int32_t b = 0; b <= 252; b += 4) p->FR.AddExact(SRGBToLinear(b), static_cast<uint8_t>(b));
  p->FG = p->FR;
  p->FB = p->FR;
  if (AGray) p->GraysFromRLevels();
  return p;
}

std::unique_ptr<TCvPaletteRGB> TCvPaletteRGB::CreateRGB565Replicated(bool AGray) {
  auto p = CreateEmpty();
  for (int32_t v = 0; v < 64; ++v) p->FG.Add(FractionToLinear(v / 63.0));
  for (int32_t e = 0; e < 32; ++e) {
    // Maps 32 red codes onto the 64 green levels so both ends are reached: e 15 gives 30, e 16
    // gives 33 and e 31 gives 63.
    const int32_t code = 2 * e + e / 16;
    p->FR.AddExact(p->FG.Linear[code], p->FG.Bytes[code]);
  }
  p->FB = p->FR;
  if (AGray) p->GraysFromRLevels();
  return p;
}

std::unique_ptr<TCvPaletteRGB> TCvPaletteRGB::CreateRGB555Of666(bool ALowBit, bool AGray) {
  auto p = CreateEmpty();
  // ALowBit takes the odd codes 1..63, otherwise the even codes 0..62, 32 levels either way.
  for (int32_t v = ALowBit ? 1 : 0; v < 64; v += 2) p->FR.Add(FractionToLinear(v / 63.0));
  p->FG = p->FR;
  p->FB = p->FR;
  if (AGray) p->GraysFromRLevels();
  return p;
}

std::unique_ptr<TCvPaletteRGB> TCvPaletteRGB::CreateRGB565Of666(bool AGray) {
  auto p = CreateEmpty();
  for (int32_t v = 0; v < 64; ++v) p->FG.Add(FractionToLinear(v / 63.0));
  // Red and blue reuse every even green level, 0..62, so their top level is one step below
  // green's.
  for (int32_t v = 0; v < 64; v += 2) p->FR.AddExact(p->FG.Linear[v], p->FG.Bytes[v]);
  p->FB = p->FR;
  if (AGray) p->GraysFromRLevels();
  return p;
}

// Copies levels, gray flag and gray list but no handler; the copied gray list gets its caches
// refilled for the same concurrent searches as GraysFromRLevels.
std::unique_ptr<TCvPalette> TCvPaletteRGB::Clone() const {
  auto p = CreateEmpty();
  p->FUseGray = FUseGray;
  p->FR = FR;
  p->FG = FG;
  p->FB = FB;
  if (FGrayPalette) {
    p->FGrayPalette = std::make_unique<TCvPalette256>();
    p->FGrayPalette->Assign(FGrayPalette.get());
    p->FGrayPalette->FillCaches();
  }
  return p;
}

bool TCvPaletteRGB::ContainsAll(const TCvPalette256* APalette) const {
  if (!APalette || APalette->Count() == 0) return false;
  for (int32_t i = 0; i < APalette->Count(); ++i) {
    const TCvStdRGBColor c = APalette->GetStdRGB(i);
    // Since the palette holds every combination of levels, each channel byte only has to be one of
    // that channel's level bytes. An empty or null APalette gives false.
    if (FR.IndexOfByte(c.R) < 0 || FG.IndexOfByte(c.G) < 0 || FB.IndexOfByte(c.B) < 0) return false;
  }
  return true;
}

int32_t TCvPaletteRGB::FindNearest(const TCvLinRGBColor& ALinRGB) const {
  int32_t r[2], g[2], b[2];
  FR.Bracket(ALinRGB.R, r[0], r[1]);
  FG.Bracket(ALinRGB.G, g[0], g[1]);
  FB.Bracket(ALinRGB.B, b[0], b[1]);
  // Only the two bracketing levels per channel can be nearest, so the up to eight corners of that
  // box are scored; a clamped channel repeats a level, which is harmless. best -1 means nothing
  // scored yet.
  int32_t br = r[0], bg = g[0], bb = b[0];
  double best = -1;
  for (int32_t i = 0; i < 2; ++i)
    for (int32_t j = 0; j < 2; ++j)
      for (int32_t k = 0; k < 2; ++k) {
        const double d = CvColorDistance2({FR.Linear[r[i]], FG.Linear[g[j]], FB.Linear[b[k]]}, ALinRGB);
        if (best < 0 || d < best) {
          best = d;
          br = r[i];
          bg = g[j];
          bb = b[k];
        }
      }
  // Example with 8 green and 4 blue levels: level indexes (2, 3, 1) give (2 * 8 + 3) * 4 + 1 = 77.
  return (br * FG.Count + bg) * FB.Count + bb;
}

// An index outside the palette is a caller's fault: fail rather than wrap
// into another colour.
void TCvPaletteRGB::Split(int32_t AIndex, int32_t& r, int32_t& g, int32_t& b) const {
  if (AIndex < 0 || AIndex >= GetCount()) RaiseInternalError();
  // Reverses FindNearest's packing; e.g. 77 with 4 blue and 8 green levels gives b = 1, g = 19 % 8
  // = 3, r = 2.
  b = AIndex % FB.Count;
  g = (AIndex / FB.Count) % FG.Count;
  r = AIndex / FB.Count / FG.Count;
}

TCvLinRGBColor TCvPaletteRGB::GetLinRGB(int32_t AIndex) const {
  int32_t r, g, b;
  Split(AIndex, r, g, b);
  return {FR.Linear[r], FG.Linear[g], FB.Linear[b]};
}

double TCvPaletteRGB::GetLinGray(int32_t AIndex) const {
  const TCvLinRGBColor c = GetLinRGB(AIndex);
  return CvLumR * c.R + CvLumG * c.G + CvLumB * c.B;
}

TCvStdRGBColor TCvPaletteRGB::GetStdRGB(int32_t AIndex) const {
  int32_t r, g, b;
  Split(AIndex, r, g, b);
  return {FR.Bytes[r], FG.Bytes[g], FB.Bytes[b]};
}

int32_t TCvPaletteRGB::GetRGBQuad(int32_t AIndex) const {
  const TCvStdRGBColor c = GetStdRGB(AIndex);
  // Same layout IndexOfRGBQuad reads: R in bits 16-23, G in 8-15, B in 0-7, top byte 0.
  return (int32_t(c.R) << 16) | (int32_t(c.G) << 8) | int32_t(c.B);
}

int32_t TCvPaletteRGB::FindNearestGray(const TCvColor& AColor) const {
  // Only factories called with AGray build the gray list; otherwise gray searches raise.
  if (!FUseGray || !FGrayPalette) RaiseInternalError();
  return FGrayPalette->FindNearestGray(AColor);
}

int32_t TCvPaletteRGB::FindNearestGrayLin(const TCvLinRGBColor& ALinRGB) const {
  if (!FUseGray || !FGrayPalette) RaiseInternalError();
  return FGrayPalette->FindNearestGrayLin(ALinRGB);
}

static int32_t NearestLevelOf(const TCvChannelLevels& L, double AValue, double& ALinear, uint8_t& AByte) {
  const int32_t i = L.Nearest(AValue);
  ALinear = L.Linear[i];
  AByte = L.Bytes[i];
  return i;
}

int32_t TCvPaletteRGB::NearestRLevel(double AValue, double& ALinear, uint8_t& AByte) const {
  return NearestLevelOf(FR, AValue, ALinear, AByte);
}
int32_t TCvPaletteRGB::NearestGLevel(double AValue, double& ALinear, uint8_t& AByte) const {
  return NearestLevelOf(FG, AValue, ALinear, AByte);
}
int32_t TCvPaletteRGB::NearestBLevel(double AValue, double& ALinear, uint8_t& AByte) const {
  return NearestLevelOf(FB, AValue, ALinear, AByte);
}

void TCvPaletteRGB::GetLevelIndexes(const TCvStdRGBColor& AColor, uint8_t& R, uint8_t& G, uint8_t& B) const {
  // Outputs are level indexes, not bytes; a byte that is not one of its channel's levels raises.
  const int32_t r = FR.IndexOfByte(AColor.R), g = FG.IndexOfByte(AColor.G), b = FB.IndexOfByte(AColor.B);
  if (r < 0 || g < 0 || b < 0) RaiseInternalError();
  R = static_cast<uint8_t>(r);
  G = static_cast<uint8_t>(g);
  B = static_cast<uint8_t>(b);
}

void TCvPaletteRGB::GetLevelIndexesRGBQuad(int32_t AValue, uint8_t& R, uint8_t& G, uint8_t& B) const {
  const auto v = static_cast<uint32_t>(AValue);
  GetLevelIndexes({static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}, R, G, B);
}
