#pragma once
// The settings of one screen mode, the option enumerations with the captions
// the panels show, the palette builders the modes share, and the progress
// record a conversion shares with the window.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "core/CvColor.h"
#include "core/CvPalette.h"
#include "core/CvPaletteRGB.h"

// ---------------------------------------------------------------------------
// Packed pairs: two Int32 in one 64-bit value, the first (width or x) in the
// low half, the second (height or y) in the high half.

constexpr uint64_t CvMakePair(int32_t ALow, int32_t AHigh) {
  return (uint64_t(uint32_t(AHigh)) << 32) | uint64_t(uint32_t(ALow));
}
constexpr int32_t CvPairLow(uint64_t APair) { return int32_t(uint32_t(APair)); }
constexpr int32_t CvPairHigh(uint64_t APair) { return int32_t(uint32_t(APair >> 32)); }

// ---------------------------------------------------------------------------
// Option enumerations, one byte each, in the order files and panels rely on.

enum class TCvPositionMode : uint8_t { poFitSourceInResult, poFitResultInSource, poStretched, poCentred };
constexpr int32_t CvPositionModeCount = 4;

enum class TCvColorUsage : uint8_t { cuDarkAndBright, cuDarkOnly, cuDarkOnlyForceBright, cuBrightOnly };
constexpr int32_t CvColorUsageCount = 4;

// N - 1 colours, a border colour plus N - 1 colours, or all N colours.
enum class TCvPaletteUsage : uint8_t { puColorsLessOne, puBorderAndColorsLessOne, puAllColors };
constexpr int32_t CvPaletteUsageCount = 3;

enum class TCvFlickerStyle : uint8_t { fsLines, fsChessboard, fsMixed };
constexpr int32_t CvFlickerStyleCount = 3;

enum class TCvCellMethod : uint8_t { cmV1, cmV2 };
constexpr int32_t CvCellMethodCount = 2;

enum class TCvDitherMethod : uint8_t {
  dmNone,
  dmFloydSteinberg,
  dmJarvisJudiceNinke,
  dmBurkes,
  dmSierra,
  dmTwoRowSierra,
  dmSierraLite,
  dmStucki,
  dmAtkinson,
  dmOrdered2x2,
  dmOrdered4x4,
  dmOrdered8x8,
  dmOrdered16x16
};
constexpr int32_t CvDitherMethodCount = 13;

enum class TCvPaletteMode : uint8_t {
  pmBlackWhite,
  pmGray,
  pmGrayGreen,
  pmGrayRed,
  pmGray17,
  pmGray32,
  pmColors5,
  pmColors8,
  pm8From15,
  pm8From16,
  pmColor17,
  pmColor32,
  pmColor64,
  pmColorBright,
  pmColorBrightBruteforce,
  pmColor,
  pmColorWithoutGray,
  pm4ColorsPerImage,
  pm4ColorsPerLine,
  pmColor16,
  pmColor32000,
  pmRGB,
  pmGRB,
  pmCustom
};
constexpr int32_t CvPaletteModeCount = 24;

// Pixel width : height. Names spell the caption; a decimal point is written
// as an underscore inside the number (pa1_138x2 is "1.138:2").
enum class TCvPixelAspect : uint8_t {
  pa3x14,
  pa1x4,
  pa13x50,
  pa23x75,
  pa1x3,
  pa3x7,
  pa5x12,
  pa16x35,
  pa25x52,
  pa1x2,
  pa13x25,
  pa8x15,
  pa13x24,
  pa1_138x2,
  pa3x5,
  pa2x3,
  pa1x1_37,
  pa0_7375x1,
  pa3x4,
  pa0_7500NTSC,
  pa0_7617NTSCOld,
  pa4x5,
  pa5x6,
  pa6x7,
  pa0_9077PALN,
  pa32x35,
  pa0_92x1,
  pa0_9365PAL,
  pa1x1,
  pa26x25,
  pa16x15,
  pa13x12,
  pa6x5,
  pa5x4,
  pa1_138x1,
  pa4x3,
  pa7x5,
  pa64x45,
  pa13x9,
  pa1_475x1,
  pa3x2,
  pa1_5000NTSC,
  pa1_5234NTSCOld,
  pa8x5,
  pa5x3,
  pa12x7,
  pa1_8154PALN,
  pa64x35,
  pa1_8730PAL,
  pa2x1,
  pa52x25,
  pa32x15,
  pa13x6,
  pa2_276x1,
  pa12x5,
  pa8x3,
  pa3x1,
  pa24x7,
  pa4x1,
  pa104x25,
  pa64x15,
  pa13x3,
  pa4_552x1,
  pa24x5,
  pa16x3
};
constexpr int32_t CvPixelAspectCount = 65;

// One row of the pixel-aspect table: for a ratio a:b the pair is (b, a),
// scaled to whole numbers; the named video standards carry measured pairs.
struct TCvPixelAspectInfo {
  const char* Caption;
  int32_t First;   // low half of the packed pair
  int32_t Second;  // high half
};

extern const std::array<TCvPixelAspectInfo, CvPixelAspectCount> CvPixelAspects;
extern const std::array<const char*, CvPositionModeCount> CvPositionModeCaptions;
extern const std::array<const char*, CvColorUsageCount> CvColorUsageCaptions;
// Formats whose %s takes the colour count (N - 1, N - 1 and N).
extern const std::array<const char*, CvPaletteUsageCount> CvPaletteUsageCaptions;
extern const std::array<const char*, CvFlickerStyleCount> CvFlickerStyleCaptions;
extern const std::array<const char*, CvCellMethodCount> CvCellMethodCaptions;
extern const std::array<const char*, CvDitherMethodCount> CvDitherMethodCaptions;
extern const std::array<const char*, CvPaletteModeCount> CvPaletteModeCaptions;

// Captions by value; a value outside the enumeration is an internal error.
const char* PositionModeCaption(TCvPositionMode AValue);
const char* ColorUsageCaption(TCvColorUsage AValue);
const char* FlickerStyleCaption(TCvFlickerStyle AValue);
const char* CellMethodCaption(TCvCellMethod AValue);
const char* DitherMethodCaption(TCvDitherMethod AValue);
const char* PaletteModeCaption(TCvPaletteMode AValue);
const char* PixelAspectCaption(TCvPixelAspect AValue);
// The caption of a palette usage for a palette of AColorCount (N) colours.
std::string PaletteUsageCaption(TCvPaletteUsage AValue, int32_t AColorCount);

// ---------------------------------------------------------------------------
// Colour masks (TCvColorMask lives with the palettes).

inline void ClearColorMask(TCvColorMask& AMask) { AMask.reset(); }
inline int32_t CountColorMask(const TCvColorMask& AMask) { return int32_t(AMask.count()); }
inline bool SameColorMask(const TCvColorMask& A, const TCvColorMask& B) { return A == B; }

// ---------------------------------------------------------------------------
// ZX Spectrum colour levels: one table behind the options' ZX palettes and
// the ZX family's readers and writers, so that they agree on every colour.

// The channel levels of one ZX display and its colour matrix. Levels are
// named by the states of one channel in two frames: a single-frame colour
// uses Off, Normal (colours 1..7) or Bright (colours 9..15).
struct TCvZxLevels {
  int32_t Off;           // off / off
  int32_t OffNormal;     // normal / off
  int32_t Normal;        // normal / normal
  int32_t NormalBright;  // normal / bright
  int32_t Bright;        // bright / bright
  int32_t OffBright;     // bright / off
  std::array<int32_t, 9> M;  // rows: output red, green, blue; in 255ths

  // Channel levels (r, g, b) through the matrix, rounded.
  TCvStdRGBColor ToStdRGB(int32_t R, int32_t G, int32_t B) const;
  // ZX colour number AColor (0..15: bit 0 blue, bit 1 red, bit 2 green,
  // bit 3 bright); another number is an internal error.
  TCvStdRGBColor Color(int32_t AColor) const;
  // The level one channel shows with bit ABitA (0 or 1) in one frame and
  // ABitB in the other, for colours of the given brightness.
  int32_t MixLevel(int32_t ABitA, int32_t ABitB, bool ABrightA, bool ABrightB) const;
  // The "Standard" colour of colours AColorA and AColorB (0..15) alternating.
  TCvStdRGBColor MixColor(int32_t AColorA, int32_t AColorB) const;
};

// The record of a palette type; types outside "Pulsar (205)".."Orthodox"
// count as "Linear".
const TCvZxLevels& CvZxLevels(TCvPaletteType AType);

// ---------------------------------------------------------------------------
// The settings of one screen mode. Modes derive from it, set their defaults
// through the setters in their constructors and override the virtual
// queries. Always create options through Create<T>(): building the palette
// needs the mode's own UpdatePalette, which a constructor cannot reach.
//
// Setters store only a real change and then set Modified; they never rebuild
// the palette themselves: that happens at the EndUpdate closing a batch (or
// an explicit Changed).
class TCvDestEngineOptions {
public:
  TCvDestEngineOptions();
  virtual ~TCvDestEngineOptions();
  TCvDestEngineOptions(const TCvDestEngineOptions&) = delete;
  TCvDestEngineOptions& operator=(const TCvDestEngineOptions&) = delete;

  template <class T = TCvDestEngineOptions, class... TArgs>
  static std::unique_ptr<T> Create(TArgs&&... AArgs) {
    auto options = std::make_unique<T>(std::forward<TArgs>(AArgs)...);
    options->AfterConstruction();
    return options;
  }
  // The step Create runs once the object is fully built: the size defaults
  // to the mode's native size unless the constructor set one, the aspect the
  // constructor chose becomes the native one, and the palette is built.
  void AfterConstruction();

  // Virtual queries and hooks
  virtual uint64_t GetPixelAspectFactor() const { return CvMakePair(1, 1); }
  virtual void Changed() { UpdatePalette(); }
  // AColor ($RRGGBB) becomes APalette's nearest colour, which is returned;
  // an empty palette leaves it as it is.
  virtual int32_t SnapColor(int32_t& AColor, const TCvPalette* APalette);
  virtual uint64_t GetMinSize() const { return CvMakePair(8, 8); }
  virtual uint64_t GetMaxSize() const { return CvMakePair(2048, 2048); }
  virtual uint64_t GetDefaultSize() const { return CvMakePair(0, 0); }
  virtual int32_t GetWidth() const { return FWidth; }
  virtual void SetWidth(int32_t AValue) { Store(FWidth, AValue); }
  virtual int32_t GetHeight() const { return FHeight; }
  virtual void SetHeight(int32_t AValue) { Store(FHeight, AValue); }
  virtual int32_t GetCellWidth() const { return 1; }
  // The most colours a fixed palette may hold: what the mode shows at once
  // with its current settings. A writer refuses a larger one.
  virtual int32_t GetMaxFixedColors() const { return 256; }
  virtual int32_t GetCellHeight() const { return 1; }
  virtual void SetPaletteType(TCvPaletteType AValue) { Store(FPaletteType, AValue); }
  virtual void SetPaletteMode(TCvPaletteMode AValue) { Store(FPaletteMode, AValue); }
  // Rebuilds the main (and full) palette from the palette settings; modes
  // override it and return at once while UpdateCount() > 0.
  virtual void UpdatePalette() {}

  // Update protocol and copying
  void BeginUpdate();
  void EndUpdate();
  int32_t UpdateCount() const { return FUpdateCount; }
  bool Modified() const { return FModified; }
  // Copies every setting of ASource (the size directly, also where SetWidth
  // is empty); UpdateCount and Modified stay, nothing is rebuilt or fired.
  void Assign(const TCvDestEngineOptions* ASource);

  // Palettes, each created empty on first use
  TCvPalette256* GetPalette();
  const TCvPalette256* GetPalette() const;
  void SetPalette(const TCvPalette256* APalette);
  TCvPalette* GetFullPalette();
  const TCvPalette* GetFullPalette() const;
  TCvPalette256* GetFixedPalette();
  const TCvPalette256* GetFixedPalette() const;
  void SetFixedPalette(const TCvPalette256* APalette);

  // Colour and aspect
  TCvStdRGBColor GetFillStdRGB() const;
  TCvLinRGBColor GetFillLinRGB() const;
  uint64_t GetPixelAspect() const;
  bool IsOrderedDither() const;

  // Plain values. The panel keeps LockSize itself; it is not a change.
  bool LockSize() const { return FLockSize; }
  void SetLockSize(bool AValue) { FLockSize = AValue; }
  TCvPositionMode Position() const { return FPosition; }
  void SetPosition(TCvPositionMode AValue) { Store(FPosition, AValue); }
  TCvPixelAspect NativePixelAspect() const { return FNativePixelAspect; }
  TCvPixelAspect PixelAspect() const { return FPixelAspect; }
  void SetPixelAspectIndex(TCvPixelAspect AValue) { Store(FPixelAspect, AValue); }
  int32_t FillColor() const { return FFillColor; }
  void SetFillColor(int32_t AValue) { Store(FFillColor, AValue); }
  bool FillAsBorder() const { return FFillAsBorder; }
  void SetFillAsBorder(bool AValue) { Store(FFillAsBorder, AValue); }
  TCvPaletteType PaletteType() const { return FPaletteType; }
  TCvPaletteUsage PaletteUsage() const { return FPaletteUsage; }
  void SetPaletteUsage(TCvPaletteUsage AValue) { Store(FPaletteUsage, AValue); }
  int32_t BorderColorIndex() const { return FBorderColorIndex; }
  void SetBorderColorIndex(int32_t AValue) { Store(FBorderColorIndex, AValue); }
  int32_t PaletteIndex() const { return FPaletteIndex; }
  void SetPaletteIndex(int32_t AValue) { Store(FPaletteIndex, AValue); }
  bool PaletteFlag() const { return FPaletteFlag; }
  void SetPaletteFlag(bool AValue) { Store(FPaletteFlag, AValue); }
  int32_t PaletteChoice() const { return FPaletteChoice; }
  void SetPaletteChoice(int32_t AValue) { Store(FPaletteChoice, AValue); }
  int32_t MaxFlickering() const { return FMaxFlickering; }
  void SetMaxFlickering(int32_t AValue) { Store(FMaxFlickering, Clamp(AValue, 0, 100)); }
  TCvColorUsage ColorUsage() const { return FColorUsage; }
  void SetColorUsage(TCvColorUsage AValue) { Store(FColorUsage, AValue); }
  bool LinearCalculation() const { return FLinearCalculation; }
  void SetLinearCalculation(bool AValue) { Store(FLinearCalculation, AValue); }
  bool NoGrayMixes() const { return FNoGrayMixes; }
  void SetNoGrayMixes(bool AValue) { Store(FNoGrayMixes, AValue); }
  int32_t MaxColorCount() const { return FMaxColorCount; }
  void SetMaxColorCount(int32_t AValue) { Store(FMaxColorCount, Clamp(AValue, 0, 256)); }
  int32_t PlaneCount() const { return FPlaneCount; }
  void SetPlaneCount(int32_t AValue) { Store(FPlaneCount, Clamp(AValue, 0, 8)); }
  bool EHB() const { return FEHB; }
  void SetEHB(bool AValue) { Store(FEHB, AValue); }
  bool HAM6() const { return FHAM6; }
  void SetHAM6(bool AValue) { Store(FHAM6, AValue); }
  bool HAM8() const { return FHAM8; }
  void SetHAM8(bool AValue) { Store(FHAM8, AValue); }
  bool KeepWholePalette() const { return FKeepWholePalette; }
  void SetKeepWholePalette(bool AValue) { Store(FKeepWholePalette, AValue); }
  bool GrayPalette() const { return FGrayPalette; }
  void SetGrayPalette(bool AValue) { Store(FGrayPalette, AValue); }
  int32_t PaletteStrength() const { return FPaletteStrength; }
  void SetPaletteStrength(int32_t AValue) { Store(FPaletteStrength, Clamp(AValue, 0, 100)); }
  bool UseOriginalPalette() const { return FUseOriginalPalette; }
  void SetUseOriginalPalette(bool AValue) { Store(FUseOriginalPalette, AValue); }
  bool OnlyOriginalColors() const { return FOnlyOriginalColors; }
  void SetOnlyOriginalColors(bool AValue) { Store(FOnlyOriginalColors, AValue); }
  TCvPaletteMode PaletteMode() const { return FPaletteMode; }
  const TCvColorMask& ColorMask() const { return FColorMask; }
  const TCvColorMask& ColorMask2() const { return FColorMask2; }
  // True when the mask was already equal (nothing changed).
  bool SetColorMask(const TCvColorMask& AMask) { return !Store(FColorMask, AMask); }
  bool SetColorMask2(const TCvColorMask& AMask) { return !Store(FColorMask2, AMask); }
  TCvFlickerStyle FlickerStyle() const { return FFlickerStyle; }
  void SetFlickerStyle(TCvFlickerStyle AValue) { Store(FFlickerStyle, AValue); }
  bool SafeMode() const { return FSafeMode; }
  void SetSafeMode(bool AValue) { Store(FSafeMode, AValue); }
  TCvCellMethod CellMethod() const { return FCellMethod; }
  void SetCellMethod(TCvCellMethod AValue) { Store(FCellMethod, AValue); }
  const std::array<TCvStdRGBColor, 4>& CustomColors() const { return FCustomColors; }
  void SetCustomColor1(const TCvStdRGBColor& AColor) { Store(FCustomColors[0], AColor); }
  void SetCustomColor2(const TCvStdRGBColor& AColor) { Store(FCustomColors[1], AColor); }
  void SetCustomColor3(const TCvStdRGBColor& AColor) { Store(FCustomColors[2], AColor); }
  void SetCustomColor4(const TCvStdRGBColor& AColor) { Store(FCustomColors[3], AColor); }
  int32_t InitialPaletteLines() const { return FInitialPaletteLines; }
  void SetInitialPaletteLines(int32_t AValue) { Store(FInitialPaletteLines, AValue < 1 ? 1 : AValue); }
  int32_t PrevLines() const { return FPrevLines; }
  void SetPrevLines(int32_t AValue) { Store(FPrevLines, AValue < 0 ? 0 : AValue); }
  int32_t NextLines() const { return FNextLines; }
  void SetNextLines(int32_t AValue) { Store(FNextLines, AValue < 0 ? 0 : AValue); }
  int32_t MaxChangeCount() const { return FMaxChangeCount; }
  void SetMaxChangeCount(int32_t AValue) { Store(FMaxChangeCount, AValue < 1 ? 1 : AValue); }
  TCvDitherMethod DitherMethod() const { return FDitherMethod; }
  void SetDitherMethod(TCvDitherMethod AValue) { Store(FDitherMethod, AValue); }
  int32_t ErrorDiffusion() const { return FErrorDiffusion; }
  void SetErrorDiffusion(int32_t AValue) { Store(FErrorDiffusion, Clamp(AValue, 0, 100)); }
  bool LimitErrorInsideBlock() const { return FLimitErrorInsideBlock; }
  void SetLimitErrorInsideBlock(bool AValue) { Store(FLimitErrorInsideBlock, AValue); }
  bool LimitErrorAtBlockBoundary() const { return FLimitErrorAtBlockBoundary; }
  void SetLimitErrorAtBlockBoundary(bool AValue) { Store(FLimitErrorAtBlockBoundary, AValue); }
  bool Serpentine() const { return FSerpentine; }
  void SetSerpentine(bool AValue) { Store(FSerpentine, AValue); }
  int32_t LightnessFix() const { return FLightnessFix; }
  void SetLightnessFix(int32_t AValue) { Store(FLightnessFix, Clamp(AValue, -90, 90)); }
  int32_t SaturationFix() const { return FSaturationFix; }
  void SetSaturationFix(int32_t AValue) { Store(FSaturationFix, Clamp(AValue, -90, 90)); }
  bool AmsdosHeader() const { return FAmsdosHeader; }
  void SetAmsdosHeader(bool AValue) { Store(FAmsdosHeader, AValue); }
  const std::string& Author() const { return FAuthor; }
  // Blanks and control characters go from both ends.
  void SetAuthor(const std::string& AValue);
  const std::string& Comment() const { return FComment; }
  // Blanks and control characters go from the end only.
  void SetComment(const std::string& AValue);

  // Palette builders: each replaces the main palette's colours. The black/
  // white and plain ZX builders wait while a batch of changes is open.
  void SetBlackWhitePalette();
  // The 16 ZX colours of the palette type; black and white in palette mode 0.
  void SetZxPalette();
  // The 16 ZX colours; in palette mode 1 only black, white, bright black, bright white.
  void SetZxPaletteForMode();
  // The 8 bright ZX colours.
  void SetZxBrightPalette();
  // The 256 two-frame pairs (first colour i, second j at index 16 i + j),
  // flagging with Skip the pairs the settings exclude. Needs the 16-colour
  // ZX palette: no open batch and a palette mode other than 0.
  void SetZxFlickerPalette(bool ASkipReversed);
  void SetSpectraPalette();
  void SetHalfBrightPalette();
  void SetLevels64Palette();
  void SetGray3Palette();
  void SetGray4Palette();

protected:
  // Stores AValue when it differs and then marks the options modified;
  // returns whether it did.
  template <class T>
  bool Store(T& AField, const T& AValue) {
    if (AField == AValue) return false;
    AField = AValue;
    FModified = true;
    return true;
  }
  static int32_t Clamp(int32_t AValue, int32_t AMin, int32_t AMax) {
    return AValue > AMax ? AMax : (AValue < AMin ? AMin : AValue);
  }
  // The main palette emptied for a builder (created when missing).
  TCvPalette256* ClearedPalette();

  int32_t FUpdateCount = 0;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  bool FLockSize = false;
  TCvPositionMode FPosition = TCvPositionMode::poFitSourceInResult;
  TCvPixelAspect FNativePixelAspect = TCvPixelAspect::pa1x1;
  TCvPixelAspect FPixelAspect = TCvPixelAspect::pa1x1;
  int32_t FFillColor = 0;
  bool FFillAsBorder = false;
  // Created on first use, also through const getters.
  mutable std::unique_ptr<TCvPalette256> FMainPalette;
  TCvPaletteType FPaletteType = TCvPaletteType::ptRGB888;
  TCvPaletteUsage FPaletteUsage = TCvPaletteUsage::puColorsLessOne;
  // A mode's UpdatePalette may put any palette kind here.
  mutable std::unique_ptr<TCvPalette> FFullPalette;
  mutable std::unique_ptr<TCvPalette256> FFixedPalette;
  int32_t FBorderColorIndex = 0;
  int32_t FPaletteIndex = 0;
  bool FPaletteFlag = false;
  int32_t FPaletteChoice = 0;
  int32_t FMaxFlickering = 100;
  TCvColorUsage FColorUsage = TCvColorUsage::cuDarkAndBright;
  bool FLinearCalculation = false;
  bool FNoGrayMixes = false;
  int32_t FMaxColorCount = 256;
  int32_t FPlaneCount = 8;
  bool FEHB = false;
  bool FHAM6 = false;
  bool FHAM8 = false;
  bool FKeepWholePalette = false;
  bool FGrayPalette = false;
  int32_t FPaletteStrength = 0;
  bool FUseOriginalPalette = false;
  bool FOnlyOriginalColors = false;
  TCvPaletteMode FPaletteMode = TCvPaletteMode::pmBlackWhite;
  TCvColorMask FColorMask;
  TCvColorMask FColorMask2;
  TCvFlickerStyle FFlickerStyle = TCvFlickerStyle::fsLines;
  bool FSafeMode = false;
  TCvCellMethod FCellMethod = TCvCellMethod::cmV1;
  std::array<TCvStdRGBColor, 4> FCustomColors{};
  int32_t FInitialPaletteLines = 16;
  int32_t FPrevLines = 4;
  int32_t FNextLines = 4;
  int32_t FMaxChangeCount = 1;
  TCvDitherMethod FDitherMethod = TCvDitherMethod::dmFloydSteinberg;
  int32_t FErrorDiffusion = 90;
  bool FLimitErrorInsideBlock = true;
  bool FLimitErrorAtBlockBoundary = true;
  bool FSerpentine = true;
  int32_t FLightnessFix = 0;
  int32_t FSaturationFix = 0;
  bool FAmsdosHeader = true;
  std::string FAuthor;
  std::string FComment;
  bool FModified = false;
};

// Modes whose size is their native size whatever the panel asks.
class TCvDestFixedSizeEngineOptions : public TCvDestEngineOptions {
public:
  void SetWidth(int32_t) override {}
  void SetHeight(int32_t) override {}
};

// Progress of one conversion: written by the conversion thread, polled by
// the window. Every call holds the lock for its two values only.
class TCvDestProgress {
public:
  void SetProgress(int32_t AMax, int32_t APosition);
  void Step();
  void GetProgress(int32_t& AMax, int32_t& APosition) const;

private:
  mutable std::mutex FLock;
  int32_t FProgressMax = 0;
  int32_t FProgressPosition = 0;
};
