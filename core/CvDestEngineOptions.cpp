/*
 * Implements the shared settings object of the screen modes, its caption lookups and the palette
 * builders. Caption functions index fixed tables by enumeration value and treat an out-of-range
 * value as an internal error. Settings follow a batch protocol: setters mark FModified through
 * Store, BeginUpdate and EndUpdate nest, and the outermost EndUpdate calls Changed, which by
 * default rebuilds the palette through the mode's virtual UpdatePalette. Palettes are created
 * lazily and filled by builders that clear the main palette and add colours in a fixed index
 * order; the ZX builders take their levels from one shared table through CvZxLevels.
 * TCvDestProgress guards its two counters with one mutex.
 */
#include "core/CvDestEngineOptions.h"

#include <cmath>
#include <cstdio>

#include "core/CvRound.h"

// ---------------------------------------------------------------------------
// Captions

const std::array<TCvPixelAspectInfo, CvPixelAspectCount> CvPixelAspects{{
    {"3:14", 14, 3},
    {"1:4", 4, 1},
    {"13:50", 50, 13},
    {"23:75", 300, 92},
    {"1:3", 3, 1},
    {"3:7", 7, 3},
    {"5:12", 12, 5},
    {"16:35", 35, 16},
    {"25:52", 52, 25},
    {"1:2", 2, 1},
    {"13:25", 1418758, 737500},
    {"8:15", 15, 8},
    {"13:24", 24, 13},
    {"1.138:2", 1000, 569},
    {"3:5", 5, 3},
    {"2:3", 3, 2},
    {"1:1.37", 48, 35},
    {"0.7375:1", 10000, 7375},
    {"3:4", 4, 3},
    {"0.7500 NTSC", 4, 3},
    {"0.7617 NTSC (old)", 98461, 75000},
    {"4:5", 5, 4},
    {"5:6", 6, 5},
    {"6:7", 7, 6},
    {"0.9077 PAL-N (Drean)", 99236, 90076},
    {"32:35", 35, 32},
    {"0.92:1", 100, 92},
    {"0.9365 PAL", 99911, 93568},
    {"1:1", 1, 1},
    {"26:25", 709379, 737500},
    {"16:15", 15, 16},
    {"13:12", 12, 13},
    {"6:5", 5, 6},
    {"5:4", 4, 5},
    {"1.138:1", 500, 569},
    {"4:3", 3, 4},
    {"7:5", 5, 7},
    {"64:45", 45, 64},
    {"13:9", 9, 13},
    {"1.475:1", 1000, 1475},
    {"3:2", 2, 3},
    {"1.5000 NTSC", 2, 3},
    {"1.5234 NTSC (old)", 98461, 150000},
    {"8:5", 5, 8},
    {"5:3", 3, 5},
    {"12:7", 7, 12},
    {"1.8154 PAL-N (Drean)", 99236, 180152},
    {"64:35", 35, 64},
    {"1.8730 PAL", 99911, 187136},
    {"2:1", 1, 2},
    {"52:25", 709379, 1475000},
    {"32:15", 15, 32},
    {"13:6", 6, 13},
    {"2.276:1", 250, 569},
    {"12:5", 5, 12},
    {"8:3", 3, 8},
    {"3:1", 1, 3},
    {"24:7", 7, 24},
    {"4:1", 1, 4},
    {"104:25", 709379, 2950000},
    {"64:15", 15, 64},
    {"13:3", 3, 13},
    {"4.552:1", 500, 2276},
    {"24:5", 5, 24},
    {"16:3", 3, 16},
}};

const std::array<const char*, CvPositionModeCount> CvPositionModeCaptions{
    "Fit source in result", "Fit result in source", "Stretched", "Centred"};

const std::array<const char*, CvColorUsageCount> CvColorUsageCaptions{
    "Dark and bright", "Dark only", "Dark only but force set bright bit", "Bright only"};

const std::array<const char*, CvPaletteUsageCount> CvPaletteUsageCaptions{"%s colors", "Border + %s colors",
                                                                          "%s colors"};

const std::array<const char*, CvFlickerStyleCount> CvFlickerStyleCaptions{"Lines", "Chessboard", "Mixed"};

const std::array<const char*, CvCellMethodCount> CvCellMethodCaptions{"V1", "V2"};

const std::array<const char*, CvDitherMethodCount> CvDitherMethodCaptions{
    "None",   "Floyd-Steinberg", "Jarvis, Judice & Ninke", "Burkes",      "Sierra",      "Two-row Sierra", "Sierra Lite",
    "Stucki", "Atkinson",        "Ordered 2x2",            "Ordered 4x4", "Ordered 8x8", "Ordered 16x16"};

// Four of the colour captions begin with the Cyrillic capital Es (U+0421,
// UTF-8 D0 A1), not a Latin C; files and settings carry them that way.
const std::array<const char*, CvPaletteModeCount> CvPaletteModeCaptions{
    "Black/white",
    "Gray",
    "Gray (green)",
    "Gray (red)",
    "Gray (17 colors)",
    "Gray (32 colors)",
    "5 colors",
    "8 colors",
    "8 from 15 colors",
    "8 from 16 colors",
    "Color (17 colors)",
    "Color (32 colors, slow)",
    "Color (64 colors, slow)",
    "\xD0\xA1"
    "olor (bright)",
    "\xD0\xA1"
    "olor (bright, bruteforce)",
    "\xD0\xA1"
    "olor",
    "\xD0\xA1"
    "olor without gray",
    "4 colors per image",
    "4 colors per line",
    "Color (16 colors)",
    "Color (32000 colors)",
    "RGB",
    "GRB",
    "Custom"};

namespace {
// The value's underlying number is the table index, so each caption table has to list its captions
// in the enumeration's order.
template <class TEnum, size_t N>
const char* CaptionOf(const std::array<const char*, N>& ATable, TEnum AValue) {
  const auto i = static_cast<size_t>(AValue);
  if (i >= N) RaiseInternalError();
  return ATable[i];
}
}  // namespace

const char* PositionModeCaption(TCvPositionMode AValue) { return CaptionOf(CvPositionModeCaptions, AValue); }
const char* ColorUsageCaption(TCvColorUsage AValue) { return CaptionOf(CvColorUsageCaptions, AValue); }
const char* FlickerStyleCaption(TCvFlickerStyle AValue) { return CaptionOf(CvFlickerStyleCaptions, AValue); }
const char* CellMethodCaption(TCvCellMethod AValue) { return CaptionOf(CvCellMethodCaptions, AValue); }
const char* DitherMethodCaption(TCvDitherMethod AValue) { return CaptionOf(CvDitherMethodCaptions, AValue); }
const char* PaletteModeCaption(TCvPaletteMode AValue) { return CaptionOf(CvPaletteModeCaptions, AValue); }

const char* PixelAspectCaption(TCvPixelAspect AValue) {
  const auto i = static_cast<size_t>(AValue);
  if (i >= CvPixelAspects.size()) RaiseInternalError();
  return CvPixelAspects[i].Caption;
}

std::string PaletteUsageCaption(TCvPaletteUsage AValue, int32_t AColorCount) {
  const std::string format = CaptionOf(CvPaletteUsageCaptions, AValue);
  // Only puAllColors shows the full count; the other two show one less, so AColorCount 16 with
  // puBorderAndColorsLessOne gives "Border + 15 colors".
  const int32_t n = AValue == TCvPaletteUsage::puAllColors ? AColorCount : AColorCount - 1;
  const auto at = format.find("%s");
  // The number replaces the two characters of "%s" by splicing, not through printf formatting.
  return format.substr(0, at) + std::to_string(n) + format.substr(at + 2);
}

// ---------------------------------------------------------------------------
// TCvDestEngineOptions

TCvDestEngineOptions::TCvDestEngineOptions() = default;
TCvDestEngineOptions::~TCvDestEngineOptions() = default;

void TCvDestEngineOptions::AfterConstruction() {
  // Only when the constructor set neither dimension does the mode's GetDefaultSize apply; the base
  // default (0, 0) leaves both at zero.
  if (FWidth == 0 && FHeight == 0) {
    const uint64_t size = GetDefaultSize();
    FWidth = CvPairLow(size);
    FHeight = CvPairHigh(size);
  }
  // Whatever aspect the constructor chose is remembered as native, so later SetPixelAspectIndex
  // calls change FPixelAspect alone.
  FNativePixelAspect = FPixelAspect;
  // Runs here and not in the base constructor because only now does the virtual call reach the
  // mode's override.
  UpdatePalette();
}

int32_t TCvDestEngineOptions::SnapColor(int32_t& AColor, const TCvPalette* APalette) {
  // With a null or empty palette AColor is left as it is and returned.
  if (!APalette || APalette->GetCount() == 0) return AColor;
  const auto v = static_cast<uint32_t>(AColor);
  // Unpacks $RRGGBB: 0x12AB34 gives R 0x12, G 0xAB, B 0x34; the nearest palette entry is packed
  // back the same way.
  const TCvStdRGBColor c{uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  const TCvStdRGBColor n = APalette->GetStdRGB(APalette->FindNearestStdRGB(c));
  AColor = (int32_t(n.R) << 16) | (int32_t(n.G) << 8) | int32_t(n.B);
  return AColor;
}

void TCvDestEngineOptions::BeginUpdate() {
  // Every BeginUpdate clears Modified, a nested one too, so Modified reports the changes made
  // since the latest BeginUpdate.
  FModified = false;
  ++FUpdateCount;
}

void TCvDestEngineOptions::EndUpdate() {
  if (FUpdateCount <= 0) RaiseInternalError();
  // An EndUpdate without a matching BeginUpdate is an internal error. Only the outermost EndUpdate
  // calls Changed, and it does so whether or not anything was modified.
  if (--FUpdateCount == 0) Changed();
}

void TCvDestEngineOptions::Assign(const TCvDestEngineOptions* ASource) {
  // Null or self assignment does nothing.
  if (!ASource || ASource == this) return;
  const TCvDestEngineOptions& s = *ASource;
  // Reads through the source's virtual getters, so a mode that computes its size is copied by its
  // reported value.
  FWidth = s.GetWidth();
  FHeight = s.GetHeight();
  FLockSize = s.FLockSize;
  FPosition = s.FPosition;
  FNativePixelAspect = s.FNativePixelAspect;
  FPixelAspect = s.FPixelAspect;
  FFillColor = s.FFillColor;
  FFillAsBorder = s.FFillAsBorder;
  // Contents are copied into this object's own palette objects, created if missing, so pointers
  // already handed out stay valid.
  GetPalette()->Assign(s.GetPalette());
  FPaletteType = s.FPaletteType;
  FPaletteUsage = s.FPaletteUsage;
  GetFixedPalette()->Assign(s.GetFixedPalette());
  FBorderColorIndex = s.FBorderColorIndex;
  FPaletteIndex = s.FPaletteIndex;
  FPaletteFlag = s.FPaletteFlag;
  FPaletteChoice = s.FPaletteChoice;
  FMaxFlickering = s.FMaxFlickering;
  FColorUsage = s.FColorUsage;
  FLinearCalculation = s.FLinearCalculation;
  FNoGrayMixes = s.FNoGrayMixes;
  FMaxColorCount = s.FMaxColorCount;
  FPlaneCount = s.FPlaneCount;
  FEHB = s.FEHB;
  FHAM6 = s.FHAM6;
  FHAM8 = s.FHAM8;
  FKeepWholePalette = s.FKeepWholePalette;
  FGrayPalette = s.FGrayPalette;
  FPaletteStrength = s.FPaletteStrength;
  FUseOriginalPalette = s.FUseOriginalPalette;
  FOnlyOriginalColors = s.FOnlyOriginalColors;
  FPaletteMode = s.FPaletteMode;
  FColorMask = s.FColorMask;
  FColorMask2 = s.FColorMask2;
  FFlickerStyle = s.FFlickerStyle;
  FSafeMode = s.FSafeMode;
  FCellMethod = s.FCellMethod;
  FCustomColors = s.FCustomColors;
  FInitialPaletteLines = s.FInitialPaletteLines;
  FPrevLines = s.FPrevLines;
  FNextLines = s.FNextLines;
  FMaxChangeCount = s.FMaxChangeCount;
  FDitherMethod = s.FDitherMethod;
  FErrorDiffusion = s.FErrorDiffusion;
  FLimitErrorInsideBlock = s.FLimitErrorInsideBlock;
  FLimitErrorAtBlockBoundary = s.FLimitErrorAtBlockBoundary;
  FSerpentine = s.FSerpentine;
  FLightnessFix = s.FLightnessFix;
  FSaturationFix = s.FSaturationFix;
  FAmsdosHeader = s.FAmsdosHeader;
  FAuthor = s.FAuthor;
  FComment = s.FComment;
  // A fresh copy built its full palette for the default settings; a worker
  // reading it would see another mode's colours. It takes the source's.
  FFullPalette = s.FFullPalette ? s.FFullPalette->Clone() : nullptr;
}

TCvPalette256* TCvDestEngineOptions::GetPalette() {
  // Lazy creation; the const overload below does the same through the mutable pointer, so even a
  // const read can allocate.
  if (!FMainPalette) FMainPalette = std::make_unique<TCvPalette256>();
  return FMainPalette.get();
}

const TCvPalette256* TCvDestEngineOptions::GetPalette() const {
  if (!FMainPalette) FMainPalette = std::make_unique<TCvPalette256>();
  return FMainPalette.get();
}

void TCvDestEngineOptions::SetPalette(const TCvPalette256* APalette) {
  TCvPalette256* p = GetPalette();
  // Modified is set only on a real difference; the copy is made either way, and no palette rebuild
  // follows.
  if (!p->IsEqual(APalette)) FModified = true;
  p->Assign(APalette);
}

TCvPalette* TCvDestEngineOptions::GetFullPalette() {
  if (!FFullPalette) FFullPalette = std::make_unique<TCvPalette256>();
  return FFullPalette.get();
}

const TCvPalette* TCvDestEngineOptions::GetFullPalette() const {
  if (!FFullPalette) FFullPalette = std::make_unique<TCvPalette256>();
  return FFullPalette.get();
}

TCvPalette256* TCvDestEngineOptions::GetFixedPalette() {
  if (!FFixedPalette) FFixedPalette = std::make_unique<TCvPalette256>();
  return FFixedPalette.get();
}

const TCvPalette256* TCvDestEngineOptions::GetFixedPalette() const {
  if (!FFixedPalette) FFixedPalette = std::make_unique<TCvPalette256>();
  return FFixedPalette.get();
}

void TCvDestEngineOptions::SetFixedPalette(const TCvPalette256* APalette) {
  TCvPalette256* p = GetFixedPalette();
  if (!p->IsEqual(APalette)) FModified = true;
  p->Assign(APalette);
}

TCvStdRGBColor TCvDestEngineOptions::GetFillStdRGB() const {
  // FFillColor is $RRGGBB; the top byte is ignored.
  const auto v = static_cast<uint32_t>(FFillColor);
  return {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

TCvLinRGBColor TCvDestEngineOptions::GetFillLinRGB() const {
  TCvColor c;
  c.InitStdRGB(GetFillStdRGB());
  return c.GetLinRGB();
}

uint64_t TCvDestEngineOptions::GetPixelAspect() const {
  const auto i = static_cast<size_t>(FPixelAspect);
  if (i >= CvPixelAspects.size()) RaiseInternalError();
  // First goes in the low half and Second in the high: the "4:3" row gives low 3, high 4.
  return CvMakePair(CvPixelAspects[i].First, CvPixelAspects[i].Second);
}

bool TCvDestEngineOptions::IsOrderedDither() const {
  // Relies on the four ordered methods being the last, contiguous values of TCvDitherMethod.
  return FDitherMethod >= TCvDitherMethod::dmOrdered2x2 && FDitherMethod <= TCvDitherMethod::dmOrdered16x16;
}

namespace {
// Compared as unsigned, so the bytes of UTF-8 multibyte characters (0x80 and above) never count as
// blank.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }
}  // namespace

void TCvDestEngineOptions::SetAuthor(const std::string& AValue) {
  size_t first = 0, last = AValue.size();
  while (first < last && IsBlank(AValue[first])) ++first;
  while (last > first && IsBlank(AValue[last - 1])) --last;
  // An all-blank value becomes the empty string; Store marks Modified only when the trimmed result
  // differs from the current author.
  Store(FAuthor, AValue.substr(first, last - first));
}

void TCvDestEngineOptions::SetComment(const std::string& AValue) {
  size_t last = AValue.size();
  while (last > 0 && IsBlank(AValue[last - 1])) --last;
  // Leading blanks are kept: "  Hi \n" becomes "  Hi".
  Store(FComment, AValue.substr(0, last));
}

// ---------------------------------------------------------------------------
// Palette builders

// ---------------------------------------------------------------------------
// ZX Spectrum colour levels

namespace {
// Pulsar (205), Linear, Alone (160), RGB (128), Orthodox.
constexpr std::array<TCvZxLevels, 5> ZxLevelsTable{{
    {0, 118, 205, 233, 255, 159, {255, 0, 0, 0, 255, 0, 0, 0, 255}},
    {0, 150, 188, 232, 255, 188, {255, 0, 0, 0, 255, 0, 0, 0, 255}},
    {0, 96, 160, 224, 255, 160, {255, 0, 0, 0, 255, 0, 0, 0, 255}},
    {0, 150, 128, 232, 255, 188, {255, 0, 0, 0, 255, 0, 0, 0, 255}},
    {0, 118, 205, 233, 255, 159, {208, 0, 0, 0, 228, 0, 0, 0, 255}},
}};
}  // namespace

// Each output channel is one matrix row applied to (R, G, B) and divided by 255: with row (255, 0,
// 0) a red level of 205 stays 205, and with row (208, 0, 0) a red level of 255 becomes 208.
TCvStdRGBColor TCvZxLevels::ToStdRGB(int32_t R, int32_t G, int32_t B) const {
  const auto row = [&](size_t AFirst) {
    return uint8_t(CvRound(double(R * M[AFirst] + G * M[AFirst + 1] + B * M[AFirst + 2]) / 255.0));
  };
  return {row(0), row(3), row(6)};
}

TCvStdRGBColor TCvZxLevels::Color(int32_t AColor) const {
  if (AColor < 0 || AColor > 15) RaiseInternalError();
  // Colours 0..7 use the Normal level and 8..15 the Bright level for every channel whose bit is
  // set.
  const int32_t on = AColor < 8 ? Normal : Bright;
  // Colour 10 has bits 1 and 3 set, so red is Bright while green and blue are Off.
  return ToStdRGB((AColor & 2) ? on : Off, (AColor & 4) ? on : Off, (AColor & 1) ? on : Off);
}

int32_t TCvZxLevels::MixLevel(int32_t ABitA, int32_t ABitB, bool ABrightA, bool ABrightB) const {
  // Both frames dark gives Off; one frame lit gives OffBright or OffNormal by the lit colour's
  // brightness; both lit gives Bright, Normal or, with mixed brightness, NormalBright.
  if (ABitA == 0 && ABitB == 0) return Off;
  if (ABitA == 0 || ABitB == 0) return (ABitA != 0 ? ABrightA : ABrightB) ? OffBright : OffNormal;
  if (ABrightA && ABrightB) return Bright;
  if (!ABrightA && !ABrightB) return Normal;
  return NormalBright;
}

TCvStdRGBColor TCvZxLevels::MixColor(int32_t AColorA, int32_t AColorB) const {
  if (AColorA < 0 || AColorA > 15 || AColorB < 0 || AColorB > 15) RaiseInternalError();
  const bool brightA = AColorA > 7, brightB = AColorB > 7;
  const auto level = [&](int32_t AShift) {
    return MixLevel((AColorA >> AShift) & 1, (AColorB >> AShift) & 1, brightA, brightB);
  };
  // Same bit order as Color. Colours 2 and 10 give red NormalBright (both red bits set, one colour
  // bright), with green and blue Off.
  return ToStdRGB(level(1), level(2), level(0));
}

const TCvZxLevels& CvZxLevels(TCvPaletteType AType) {
  const int32_t t = static_cast<int32_t>(AType);
  const int32_t first = static_cast<int32_t>(TCvPaletteType::ptPulsar);
  const int32_t last = static_cast<int32_t>(TCvPaletteType::ptOrthodox);
  // Rows follow the enumeration from ptPulsar to ptOrthodox, so the index is the offset from
  // ptPulsar; any other type takes the row at ptColoredLinear's offset.
  if (t < first || t > last) return ZxLevelsTable[size_t(int32_t(TCvPaletteType::ptColoredLinear) - first)];
  return ZxLevelsTable[size_t(t - first)];
}

namespace {
constexpr std::array<uint8_t, 4> SpectraLevels{0, 89, 185, 255};

// Black, white, bright black and bright white: the only colours kept with palette mode pmGray.
bool IsZxMode1Colour(int32_t i) { return i == 0 || i == 7 || i == 8 || i == 15; }
}  // namespace

TCvPalette256* TCvDestEngineOptions::ClearedPalette() {
  TCvPalette256* p = GetPalette();
  p->Clear();
  return p;
}

void TCvDestEngineOptions::SetBlackWhitePalette() {
  // Builders with this guard leave the palette untouched while a batch is open; the closing
  // EndUpdate's Changed is what rebuilds it.
  if (FUpdateCount > 0) return;
  TCvPalette256* p = ClearedPalette();
  // Black goes to index 0 and white to index 1, in linear units.
  p->IndexOfOrAddLinRGB({0, 0, 0});
  p->IndexOfOrAddLinRGB({1, 1, 1});
}

void TCvDestEngineOptions::SetZxPalette() {
  if (FUpdateCount > 0) return;
  if (FPaletteMode == TCvPaletteMode::pmBlackWhite) {
    SetBlackWhitePalette();
    return;
  }
  const TCvZxLevels& L = CvZxLevels(FPaletteType);
  TCvPalette256* p = ClearedPalette();
  // Added in number order, so each palette index equals its ZX colour number.
  for (int32_t i = 0; i < 16; ++i) p->AddStdRGB(L.Color(i));
}

void TCvDestEngineOptions::SetZxPaletteForMode() {
  if (FUpdateCount > 0) return;
  const TCvZxLevels& L = CvZxLevels(FPaletteType);
  const bool mode1 = FPaletteMode == TCvPaletteMode::pmGray;
  TCvPalette256* p = ClearedPalette();
  // With pmGray only four colours are added, so indices 0..3 hold ZX colours 0, 7, 8 and 15 and no
  // longer equal the ZX numbers.
  for (int32_t i = 0; i < 16; ++i)
    if (!mode1 || IsZxMode1Colour(i)) p->AddStdRGB(L.Color(i));
}

void TCvDestEngineOptions::SetZxBrightPalette() {
  if (FUpdateCount > 0) return;
  const TCvZxLevels& L = CvZxLevels(FPaletteType);
  TCvPalette256* p = ClearedPalette();
  // Palette index k holds ZX colour 8 + k.
  for (int32_t i = 8; i < 16; ++i) p->AddStdRGB(L.Color(i));
}

void TCvDestEngineOptions::SetZxFlickerPalette(bool ASkipReversed) {
  // FMaxFlickering is a percentage: 30 allows a luminance difference of 0.30 between the two
  // frames.
  const double maxDiff = FMaxFlickering / 100.0;
  SetZxPalette();
  // The pairs are built from the 16 ZX colours; an open batch or palette
  // mode 0 leaves something else in the main palette.
  if (GetPalette()->Count() != 16) RaiseInternalError();
  std::array<TCvColor, 16> base;
  // The 16 base colours are copied before Clear discards them; FMainPalette is not null here
  // because GetPalette above created it.
  for (int32_t i = 0; i < 16; ++i) base[i] = *FMainPalette->PColors(i);
  const TCvZxLevels& L = CvZxLevels(FPaletteType);

  // Rebuilt in place: whoever holds the main palette keeps a valid object.
  TCvPalette256* p = FMainPalette.get();
  // The palette's own batch wraps the rebuild, and the catch below makes sure EndUpdate runs even
  // when a step throws.
  p->BeginUpdate();
  try {
    p->Clear();
    for (int32_t i = 0; i < 16; ++i) {
      for (int32_t j = 0; j < 16; ++j) {
        if (FLinearCalculation) {
          // Linear calculation averages the two base colours in linear RGB; otherwise the levels
          // table gives the mixed colour.
          p->AddLinRGB(LinRGBAverage(base[j].GetLinRGB(), base[i].GetLinRGB()));
        } else {
          p->AddStdRGB(L.MixColor(i, j));
        }
        // The pair just added: i = 3, j = 5 lands at index 53.
        TCvColor* e = p->PColors(i * 16 + j);
        // The later tests can only set skip, never clear it, so a pair is kept only when every
        // rule passes.
        bool skip = std::abs(base[j].GetLuminance() - base[i].GetLuminance()) > maxDiff;
        if ((FColorUsage == TCvColorUsage::cuDarkOnly || FColorUsage == TCvColorUsage::cuDarkOnlyForceBright) &&
            (i > 7 || j > 7))
          skip = true;
        if (FColorUsage == TCvColorUsage::cuBrightOnly && (i < 8 || j < 8)) skip = true;
        // Mixes that come out as an intermediate gray are dropped unless either colour is 7; black
        // and white results stay.
        if (FNoGrayMixes && i != 7 && j != 7) {
          const TCvStdRGBColor& c = e->GetStdRGB();
          if (c.R == c.G && c.G == c.B && c.R != 0 && c.R != 255) skip = true;
        }
        // Keeps one pair of each unordered couple, the one with i <= j.
        if (ASkipReversed && i > j) skip = true;
        if (FPaletteMode == TCvPaletteMode::pmGray && (!IsZxMode1Colour(i) || !IsZxMode1Colour(j))) skip = true;
        // A bright first frame with a dark second is always skipped; safe mode also skips the
        // reverse, leaving only pairs of equal brightness.
        if (i > 7 && j < 8) skip = true;
        if (FSafeMode && i < 8 && j > 7) skip = true;
        e->Skip = skip;
      }
    }
  } catch (...) {
    p->EndUpdate();
    throw;
  }
  p->EndUpdate();
}

void TCvDestEngineOptions::SetSpectraPalette() {
  const bool gray = FPaletteMode == TCvPaletteMode::pmGray;
  // The two 15-colour types get three grays or the 16 half- and full-intensity colours; other
  // types get four gray levels or the 64-colour cube. None of these four builders checks the batch
  // count.
  if (FPaletteType == TCvPaletteType::ptColored15x1 || FPaletteType == TCvPaletteType::ptColored15x2) {
    if (gray)
      SetGray3Palette();
    else
      SetHalfBrightPalette();
  } else {
    if (gray)
      SetGray4Palette();
    else
      SetLevels64Palette();
  }
}

void TCvDestEngineOptions::SetHalfBrightPalette() {
  TCvPalette256* p = ClearedPalette();
  // ZX index order: half intensity for 0..7, full for 8..15.
  for (int32_t i = 0; i < 16; ++i) {
    const double on = i < 8 ? 0.5 : 1.0;
    // Same bit order as the ZX colours: colour 6 gives (0.5, 0.5, 0), and colour 8, with no colour
    // bits, is black like colour 0.
    p->AddLinRGB({(i & 2) ? on : 0.0, (i & 4) ? on : 0.0, (i & 1) ? on : 0.0});
  }
}

void TCvDestEngineOptions::SetLevels64Palette() {
  TCvPalette256* p = ClearedPalette();
  // Green outermost, then red, then blue, so the index is 16 g + 4 r + b: index 27 is g 1, r 2, b
  // 3, which gives red 185, green 89, blue 255.
  for (int32_t g = 0; g < 4; ++g)
    for (int32_t r = 0; r < 4; ++r)
      for (int32_t b = 0; b < 4; ++b) p->AddRGB(SpectraLevels[r], SpectraLevels[g], SpectraLevels[b]);
}

void TCvDestEngineOptions::SetGray3Palette() {
  TCvPalette256* p = ClearedPalette();
  p->AddLinRGB({0, 0, 0});
  p->AddLinRGB({0.5, 0.5, 0.5});
  p->AddLinRGB({1, 1, 1});
}

void TCvDestEngineOptions::SetGray4Palette() {
  TCvPalette256* p = ClearedPalette();
  // One gray per level, darkest first.
  for (uint8_t v : SpectraLevels) p->AddRGB(v, v, v);
}

// ---------------------------------------------------------------------------
// TCvDestProgress

void TCvDestProgress::SetProgress(int32_t AMax, int32_t APosition) {
  // Both values are set under one lock, so a reader never sees a new maximum with an old position.
  std::lock_guard<std::mutex> lock(FLock);
  FProgressMax = AMax;
  FProgressPosition = APosition;
}

void TCvDestProgress::Step() {
  std::lock_guard<std::mutex> lock(FLock);
  ++FProgressPosition;
}

void TCvDestProgress::GetProgress(int32_t& AMax, int32_t& APosition) const {
  // Reads the pair under the same lock the writers use, so the two values always belong together.
  std::lock_guard<std::mutex> lock(FLock);
  AMax = FProgressMax;
  APosition = FProgressPosition;
}
