#pragma once
// The writers of the platform "ZX Spectrum UlaPlus": the ZX Spectrum screen
// ("256x192x8 (8x8)", 6976 bytes) and the Timex hi-colour screen
// ("256x192x8 (8x1)", 12352 bytes), each followed by a 64-byte ULAplus
// colour table.
//
// The attribute byte picks one of four colour tables (CLUTs) of 16 entries:
// bits 6-7 the CLUT, bits 3-5 one of its eight paper entries, bits 0-2 one
// of its eight ink entries. Inside the program a 64-entry palette holds
// CLUT c at entries 16c..16c+15, paper entries first (16c..16c+7), ink
// entries second; the file stores each CLUT ink first. Entries with the Skip
// flag are padding and never offered to a cell.
//
// Palette modes: "Gray" and "Color (17 colors)" / "Custom" settle on at most
// 17 colours laid out so that any two of them share a CLUT; "Color (64
// colors, slow)" searches the 64 entries by clustering the colour pairs the
// cells want (the search classes below).
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/dests/CvDestEngines.h"
#include "core/CvBitmap.h"
#include "core/CvDestEngineOptions.h"
#include "core/CvPalette.h"
#include "core/CvThreadJob.h"
#include "platforms/zx/CvPlatformZX.h"
#include "platforms/zx/CvSavePlatformZXCommon.h"
#include "reduction/CvCellImage.h"
#include "reduction/CvCellPalette.h"
#include "reduction/CvQuantization.h"

namespace CvSavePlatformZxSpectrumULAPlus {

constexpr int32_t ULAPlusPaletteBlockSize = 64;

// --- Cell candidates, cell image and screens ---

// The candidate cells of a 64-entry palette: first one solid candidate per
// distinct colour (entries in index order; a paper-half entry fills its cell
// as paper, an ink-half entry as ink), then for each CLUT every paper entry
// (outer) with every ink entry (inner). Padding entries and entries the
// filter refuses give none.
class TCvULAPlusPalette64List : public TCvCellPaletteList {
public:
  // AGrayOnly: only entries whose three bytes are equal.
  TCvULAPlusPalette64List(const TCvPalette256* APalette, bool AGrayOnly);
  // AAllowed (when given): only entries whose exact colour it holds.
  TCvULAPlusPalette64List(const TCvPalette256* APalette, const TCvPalette256* AAllowed);

private:
  template <class TAdmit>
  void Build(const TCvPalette256* APalette, const TAdmit& AAdmit);
};

// The ZX screen over the file's buffer, with a two-colour mode in which
// SetPixel takes palette indexes: colour 0 sets bit 0 (1 when swapped),
// colour 1 the opposite; any other value is an invalid parameter.
class TCvULAPlusScreen : public CvPlatformZxSpectrum::TCvZxSpectrumColorScreen {
public:
  explicit TCvULAPlusScreen(std::span<uint8_t> ABuffer) : TCvZxSpectrumColorScreen(ABuffer) {}
  void SetTwoColorMode(int32_t AColor0, int32_t AColor1, bool ASwapped);
  bool TwoColorMode() const { return FTwoColorMode; }
  void SetPixel(int32_t X, int32_t Y, int32_t AValue) override;

private:
  bool FTwoColorMode = false;
  bool FSwapped = false;
  int32_t FColor0 = 0;
  int32_t FColor1 = 0;
};

// The Timex hi-colour layout: one attribute per 8 x 1 cell, the attribute
// of row Y at 6144 plus the bitmap offset of that row.
class TCvULAPlusExtendedScreen : public TCvULAPlusScreen {
public:
  using TCvULAPlusScreen::TCvULAPlusScreen;
  static constexpr size_t AttrOffset(int32_t ACellX, int32_t AY) {
    return size_t(CvPlatformZxSpectrum::ZxAttrOffset + CvPlatformZxSpectrum::ZxLineOffset(AY) + ACellX);
  }
  int32_t GetAttr(int32_t ACellX, int32_t ACellY) const override;
  void SetAttr(int32_t ACellX, int32_t ACellY, int32_t AValue) override;
};

// The attribute of a cell with paper entry APaper and ink entry AInk (0..63)
// of one CLUT; entries of different CLUTs are an invalid parameter.
uint8_t ULAPlusAttr(int32_t APaper, int32_t AInk);

// The cell image of the conversion proper over the 64-entry main palette.
class TCvULAPlusImage : public TCvPaperInkCellImage {
public:
  using TCvPaperInkCellImage::TCvPaperInkCellImage;

  void SetUlaPaletteType(TCvPaletteType AValue) { FUlaPaletteType = AValue; }
  void SetUlaPaletteMode(TCvPaletteMode AValue) { FUlaPaletteMode = AValue; }
  void SetUlaPaletteStrength(int32_t AValue) { FUlaPaletteStrength = AValue; }
  TCvPaletteType UlaPaletteType() const { return FUlaPaletteType; }

  // The options' gray flag set, then Convert.
  std::unique_ptr<TCvBitmap> ConvertGray(const std::atomic<bool>* AAbort, TCvDestEngineOptions& AOptions,
                                         TCvDestProgress* AProgress, TCvCellScreen* AScreen);
  // Every pixel of luminance 0.5 or more becomes AIndex1, the others
  // AIndex0, with the screen in two-colour mode.
  std::unique_ptr<TCvBitmap> ConvertTwoColors(const std::atomic<bool>* AAbort, TCvDestEngineOptions& AOptions,
                                              TCvULAPlusScreen* AScreen, const TCvPalette256* APalette,
                                              int32_t AIndex0, int32_t AIndex1, bool ASwapped);

  void Prepare() override;
  std::unique_ptr<TCvBitmap> CreateBitmap() override;
  std::unique_ptr<TCvCellPaletteList> CreatePaletteList() override;
  void WriteScreenPixel(TCvCellScreen* AScreen, int32_t X, int32_t Y, TCvCellPalette* ACellPalette,
                        int32_t AIndex) override;
  void UpdateProgress(TCvDestProgress* AProgress, int32_t ATotal, int32_t ADone) override;

protected:
  int32_t PairAttr(const TCvCellPaperIncPalette& APair) const override;

private:
  TCvPaletteType FUlaPaletteType = TCvPaletteType::ptV11;
  TCvPaletteMode FUlaPaletteMode = TCvPaletteMode::pmColor17;
  int32_t FUlaPaletteStrength = 0;
};

// --- The 64-colour search ---

class TCvULAPlusQuantization;
class TCvULAPlusCluster;

// One candidate colour pair (paper, ink) of a cell, with the pixels the
// statistics pass gave each side; a solid pair counts all as paper.
class TCvULAPlusColor : public TCvCellPaperIncPalette {
public:
  TCvULAPlusColor(const TCvPalette256* APalette, int32_t AIndex1, int32_t AIndex2);

  TCvULAPlusQuantization* Owner = nullptr;
  int32_t PaperCount = 0;
  int32_t InkCount = 0;
  TCvStdRGBColor PaperColor{};
  TCvStdRGBColor InkColor{};
  TCvLinRGBColor PaperLin{};
  TCvLinRGBColor InkLin{};
  TCvULAPlusCluster* Cluster = nullptr;
  TCvULAPlusCluster* Nearest = nullptr;
  double Score = 0.0;

  // Score := the largest paper-plus-ink distance to any pair of the owner.
  void CalcMaxDistance();
  double DistanceToCluster(const TCvULAPlusCluster* ACluster) const;
  // Sum of the paper colour's distances to every entry (solid pairs only).
  double SumDistance(const TCvPalette256* APalette) const;
  // Smallest distance of the paper (ink) colour to an entry of APalette;
  // an empty palette is an invalid parameter.
  double MinPaperDistance(const TCvPalette256* APalette) const;
  double MinInkDistance(const TCvPalette256* APalette) const;
  void UpdateNearestCluster();
};

// The candidates of the statistics pass: the n solid pairs, then every
// pair i < j of the palette's n colours.
class TCvULAPlusPreparePaletteList : public TCvCellPaletteList {
public:
  explicit TCvULAPlusPreparePaletteList(const TCvPalette256* APalette);
  TCvULAPlusColor* GetPalette(int32_t AIndex) const {
    return static_cast<TCvULAPlusColor*>(TCvCellPaletteList::GetPalette(AIndex));
  }
  // Frees, last to first, every pair no pixel chose.
  void RemoveUnused();
};

// The statistics pass: a cell conversion over the candidate pairs without a
// screen; each cell's choice counts its pixels into the chosen pair. The
// candidate list outlives the conversion (PairList).
class TCvULAPlusQuantizationImage : public TCvCellImage {
public:
  using TCvCellImage::TCvCellImage;
  ~TCvULAPlusQuantizationImage() override;

  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* AAbort, TCvDestEngineOptions& AOptions,
                                     TCvDestProgress* AProgress, TCvCellScreen* AScreen) override;
  virtual std::unique_ptr<TCvBitmap> ConvertGray(const std::atomic<bool>* AAbort, TCvDestEngineOptions& AOptions,
                                                 TCvDestProgress* AProgress, TCvCellScreen* AScreen);
  TCvULAPlusPreparePaletteList* PairList() const { return FPairList.get(); }

  void Prepare() override;
  std::unique_ptr<TCvBitmap> CreateBitmap() override;
  std::unique_ptr<TCvCellPaletteList> CreatePaletteList() override;
  void FreePaletteList(std::unique_ptr<TCvCellPaletteList> AList) override;
  int32_t WriteCellAttr(TCvCellScreen* AScreen, int32_t ACellX, int32_t ACellY,
                        TCvCellPalette* ACellPalette) override;
  void WriteBitmapPixel(TCvBitmap* ABitmap, int32_t X, int32_t Y, TCvCellPalette* ACellPalette,
                        int32_t AIndex) override;
  void WriteScreenPixel(TCvCellScreen* AScreen, int32_t X, int32_t Y, TCvCellPalette* ACellPalette,
                        int32_t AIndex) override;
  void UpdateProgress(TCvDestProgress* AProgress, int32_t ATotal, int32_t ADone) override;

private:
  std::unique_ptr<TCvULAPlusPreparePaletteList> FPairList;
};

// One CLUT in the making: its paper and ink halves (usage counts = pixels
// each entry stands for) and the pairs assigned to it (not owned).
class TCvULAPlusCluster {
public:
  explicit TCvULAPlusCluster(TCvULAPlusQuantization* AOwner) : FOwner(AOwner) {}
  TCvULAPlusCluster(const TCvULAPlusCluster&) = delete;
  TCvULAPlusCluster& operator=(const TCvULAPlusCluster&) = delete;

  TCvULAPlusQuantization* Owner() const { return FOwner; }
  const TCvPalette256* PaperPalette() const { return &FPaperPalette; }
  const TCvPalette256* InkPalette() const { return &FInkPalette; }
  TCvPalette256* PaperPalette() { return &FPaperPalette; }
  TCvPalette256* InkPalette() { return &FInkPalette; }
  int32_t Count() const { return int32_t(FPairs.size()); }
  TCvULAPlusColor* GetPalette(int32_t AIndex) const { return FPairs.at(size_t(AIndex)); }

  void Add(TCvULAPlusColor* APair);
  void Remove(TCvULAPlusColor* APair);
  // Rebuilds both halves from the pairs: at most eight colours each.
  void UpdateMiddle();
  // The two-colour pair farthest from this cluster whose colours are not
  // both in it (null when none); its Score holds the distance.
  TCvULAPlusColor* FindWorstPair();
  // The solid pair farthest from this cluster whose colour is in neither half.
  TCvULAPlusColor* FindWorstSingle();
  int32_t CountColorPixels(const TCvStdRGBColor& AColor) const;

private:
  void AddToHalf(TCvPalette256& AHalf, const TCvULAPlusColor* ASingle);

  TCvULAPlusQuantization* FOwner;
  TCvPalette256 FPaperPalette;
  TCvPalette256 FInkPalette;
  std::vector<TCvULAPlusColor*> FPairs;
  std::vector<TCvULAPlusColor*> FSingles;
  std::unique_ptr<TCvQuantization> FReducer;
  TCvPalette256 FFixedPalette;
  TCvColorMask FMask;
};

// The clustering of the surviving pairs into four CLUTs.
class TCvULAPlusQuantization {
public:
  TCvULAPlusQuantization() = default;
  TCvULAPlusQuantization(const TCvULAPlusQuantization&) = delete;
  TCvULAPlusQuantization& operator=(const TCvULAPlusQuantization&) = delete;
  ~TCvULAPlusQuantization();

  // AResult := 64 entries, CLUT c's paper colours at 16c.., its ink colours
  // at 16c+8.., each half by rising luminance, padded with skipped blacks.
  void Run(const std::atomic<bool>* ACancel, TCvDestProgress* AProgress, TCvULAPlusPreparePaletteList* APairs,
           bool AGray, TCvPalette256* AResult, const TCvPalette256* AFullPalette);

  // Run's first step: the settings and four empty clusters.
  void Start(const std::atomic<bool>* ACancel, TCvDestProgress* AProgress, TCvULAPlusPreparePaletteList* APairs,
             bool AGray, const TCvPalette256* AFullPalette);

  int32_t ColorCount() const { return FPairs ? FPairs->Count() : 0; }
  TCvULAPlusColor* GetColor(int32_t AIndex) const { return FPairs->GetPalette(AIndex); }
  int32_t SingleCount() const { return int32_t(FSingles.size()); }
  TCvULAPlusColor* GetSingleColor(int32_t AIndex) const { return FSingles.at(size_t(AIndex)); }
  TCvULAPlusCluster* GetCluster(int32_t AIndex) const { return FClusters.at(size_t(AIndex)).get(); }
  int32_t ClusterCount() const { return int32_t(FClusters.size()); }
  const std::atomic<bool>* Cancel() const { return FCancel; }
  bool Gray() const { return FGray; }
  const TCvPalette256* TargetPalette() const { return FTargetPalette; }

  void Seed();
  void Iterate();
  bool MoveFromFullCluster();
  bool MoveSingleFromFullCluster();
  void UpdateMiddles();
  void UpdateNearestClusters();

private:
  bool MoveWorstFromFullCluster(bool ASingle);
  void CalcMaxDistances();
  void CheckCancel() const { CheckAbort(FCancel); }

  const std::atomic<bool>* FCancel = nullptr;
  TCvDestProgress* FProgress = nullptr;
  bool FGray = false;
  const TCvPalette256* FTargetPalette = nullptr;
  TCvULAPlusPreparePaletteList* FPairs = nullptr;
  std::vector<TCvULAPlusColor*> FSingles;
  std::vector<std::unique_ptr<TCvULAPlusCluster>> FClusters;
};

// Pool jobs of the search over an inclusive index range.
class TCvULAPlusQuantizationQuantizationJob : public TCvJob {
public:
  TCvULAPlusQuantizationQuantizationJob(TCvULAPlusQuantization* ASearch, int32_t AFirst, int32_t ALast)
      : FSearch(ASearch), FFirst(AFirst), FLast(ALast) {}

protected:
  TCvULAPlusQuantization* FSearch;
  int32_t FFirst;
  int32_t FLast;
};

class TCvULAPlusQuantizationCaclColorMaxDistanceJob : public TCvULAPlusQuantizationQuantizationJob {
public:
  using TCvULAPlusQuantizationQuantizationJob::TCvULAPlusQuantizationQuantizationJob;
  void Execute() override;
};

class TCvULAPlusQuantizationUpdateClusterMiddleJob : public TCvULAPlusQuantizationQuantizationJob {
public:
  using TCvULAPlusQuantizationQuantizationJob::TCvULAPlusQuantizationQuantizationJob;
  void Execute() override;
};

class TCvULAPlusQuantizationUpdateColorNearestClusterJob : public TCvULAPlusQuantizationQuantizationJob {
public:
  using TCvULAPlusQuantizationQuantizationJob::TCvULAPlusQuantizationQuantizationJob;
  void Execute() override;
};

// --- Options and writers ---

// Palette type "v1.1", mode "Color (17 colors)", 80 % error diffusion; the
// main palette is the kind's 256 colours, or its gray sub-palette in "Gray".
class TCvULAPlusEngineOptions : public CvSavePlatformZxSpectrumCommon::TCvZxSpectrumEngineOptions {
public:
  TCvULAPlusEngineOptions();
  void UpdatePalette() override;
};

// Cells of 8 x 1, Jarvis-Judice-Ninke, no block limits.
class TCvULAPlusTimexEngineOptions : public TCvULAPlusEngineOptions {
public:
  TCvULAPlusTimexEngineOptions();
  int32_t GetCellHeight() const override { return 1; }
};

class TCvULAPlusEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "ZX Spectrum UlaPlus"; }
  std::string GetModeName() const override { return "256x192x8 (8x8)"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;

  // Class operations a descendant overrides to change the file.
  virtual int32_t GetFileSize() const { return 6976; }
  virtual int32_t GetCellHeight() const { return 8; }
  virtual std::unique_ptr<TCvULAPlusScreen> CreateScreen(std::span<uint8_t> ABuffer) const;
  virtual std::string GetFileExtension() const { return "scr"; }

  std::unique_ptr<TCvBitmap> ConvertPalette17(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                              TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                              std::unique_ptr<TCvStreamList>& AStreams) const;
  std::unique_ptr<TCvBitmap> ConvertPalette64(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                              TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                              std::unique_ptr<TCvStreamList>& AStreams) const;
  // The main palette (at most 17 colours P) := the CLUT layout: CLUT 0
  // paper P0..7, ink P1..8; with more than 9 colours also CLUT 1 paper
  // P0..7, ink P9..16 and CLUT 2 paper P8..15, ink P9..16. Missing colours
  // are skipped blacks. More than 17 colours are an invalid parameter.
  static void LayoutPalette17(TCvDestEngineOptions* AOptions);
  // Every cell := the attribute showing colours AIndex0 and AIndex1 (of the
  // 17), which become indexes of the laid-out palette; ASwapped when the
  // first became the ink.
  static void FindClutAttribute(TCvCellScreen* AScreen, int32_t ACellHeight, int32_t& AIndex0, int32_t& AIndex1,
                                bool& ASwapped);
  // The colour table at GetFileSize - 64: per CLUT the ink entries' codes,
  // then the paper entries'. A colour outside the kind is an internal error.
  void WritePalette(const TCvDestEngineOptions* AOptions, const TCvPalette256* AFullPalette,
                    std::span<uint8_t> ABuffer) const;
  // The 64-colour search; leaves its result in AOptions' main palette.
  void SearchPalette64(const std::atomic<bool>* ACancel, TCvDestProgress* AProgress, const TBitmap32& ABitmap,
                       TCvDestEngineOptions* AOptions, const TCvPalette256* AFullPalette,
                       const TCvImage& AImage) const;
};

class TCvULAPlusTimexEngine : public TCvULAPlusEngine {
public:
  std::string GetModeName() const override { return "256x192x8 (8x1)"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  int32_t GetFileSize() const override { return 12352; }
  int32_t GetCellHeight() const override { return 1; }
  std::unique_ptr<TCvULAPlusScreen> CreateScreen(std::span<uint8_t> ABuffer) const override;
};

}  // namespace CvSavePlatformZxSpectrumULAPlus

// Registers "256x192x8 (8x8)" and then "256x192x8 (8x1)" under "ZX Spectrum
// UlaPlus". The program's start-up calls it with the other ZX family
// registrations.
void RegisterULAPlusDestEngines();
