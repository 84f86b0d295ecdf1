#pragma once
// The option panels of the writers. Every panel derives from
// TCvDestEngineUIEx: it holds one slot per standard option control, reads the
// controls into the writer's options (which the destination component owns)
// and asks the destination component to convert again. A writer's panel is
// a subclass whose constructor calls the group builders it shows and whose
// ArrangeControls calls their layout partners.
//
// Panels are made through CvCreateEngineUI, which runs AfterConstruction
// once the constructor is done: until then the update counter stands at 1,
// so builders never start a conversion.
#include <QColor>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/controls/CvClientList.h"
#include "app/controls/CvDest.h"
#include "app/controls/CvDialogService.h"
#include "app/controls/CvOptionControls.h"
#include "app/controls/CvPaletteComboBoxes.h"
#include "app/controls/CvPaletteControls.h"
#include "app/controls/CvPaletteCoupling.h"
#include "app/controls/CvSource.h"
#include "core/CvDestEngineOptions.h"
#include "shell/velShellDialogs.h"

class QPlainTextEdit;
class TvelShellUI;

// The comment editor: a modal dialog with one memo.
class TCvEditCommentForm : public TvelShellCustomDialogForm {
public:
  explicit TCvEditCommentForm(HWND AWnd);
  // Shows AText; on OK it becomes the memo's text and the result is True.
  bool Execute(QString& AText);
  QPlainTextEdit* Memo() const { return FMemo; }

  int32_t GetContentWidth() override;
  void UpdateSizes() override;
  void ArrangeContent(TRect& ARect) override;

private:
  QPlainTextEdit* FMemo;
};

// A plain panel painting its whole client area in its parent's colour.
class TCvPanel : public QWidget {
public:
  explicit TCvPanel(QWidget* AParent = nullptr);
};

// The base of every option panel: sized and placed by the main window.
class TCvDestEngineUI : public TCvPanel {
public:
  explicit TCvDestEngineUI(QWidget* AParent = nullptr) : TCvPanel(AParent) {}
  // Sizes the controls for the window's font and DPI.
  virtual void UpdateMetrics(const TvelShellUI& AUI);
  // Places the controls top-down from ATop; returns the next free top in it.
  virtual void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop);
  // The step after the constructor (see CvCreateEngineUI).
  virtual void AfterConstruction() {}
};

// Links a panel to the source and destination components and counts updates.
class TCvSourceDestUI : public TCvDestEngineUI, public ICvSourceClient {
public:
  explicit TCvSourceDestUI(QWidget* AParent);
  ~TCvSourceDestUI() override;

  void AfterConstruction() override;
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();
  int32_t UpdateCount() const { return FUpdateCount; }

  void AddLabel(QWidget* ALabel) { FLabels.push_back(ALabel); }
  int32_t GetLabelWidth() const;
  int32_t LabelColumn() const { return FLabelColumn; }

  TCvSource* Source() const { return FSource.Get(); }
  void SetSource(TCvSource* ASource);
  TCvDest* Dest() const { return FDest.Get(); }
  void SetDest(TCvDest* ADest);

  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;

  // --- ICvSourceClient (nothing here) ---
  void OriginalChanged(const TBitmap32*) override {}
  void RegionChanged(const TBitmap32*, const TCvPalette256*, const TCvPalette256*) override {}
  void RegionTextsChanged(const TBitmap32*, const TCvPalette256*, const TCvPalette256*, const std::string&,
                          const std::string&) override {}

protected:
  virtual void DestChanged() {}
  virtual void Changed() {}
  // Runs AHandler from a control's event; an error it raises is shown.
  void Guarded(const std::function<void()>& AHandler);

private:
  TCvPartnerLink<TCvSource> FSource;
  TCvPartnerLink<TCvDest> FDest;
  std::vector<QWidget*> FLabels;
  int32_t FLabelColumn = 0;
  int32_t FUpdateCount = 1;
};

class TCvDestEngineUIEx : public TCvSourceDestUI, public ICvDestClient {
public:
  TCvDestEngineUIEx(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  ~TCvDestEngineUIEx() override;

  TCvDestEngineOptions* Options() const { return FOptions; }
  void AfterConstruction() override;

  // --- Change flow ---
  void Changed() override;
  virtual void ReadControls();
  void UpdateDest();
  void PaletteControlChange();
  void UpdateEnabling();
  virtual void UpdateControls() {}
  virtual bool CanEditPalette() const { return true; }
  // Opens the custom palette dialog on a palette holding colours (through
  // EditPaletteHook); an empty palette opens nothing.
  virtual void EditPalette(TCvPalette256& APalette, int32_t AColumns);
  static std::function<void(TCvDestEngineUIEx& APanel, TCvPalette256& APalette, int32_t AColumns)> EditPaletteHook;

  void UpdateMetrics(const TvelShellUI& AUI) override;

  // --- ICvSourceClient ---
  void RegionChanged(const TBitmap32* ARegion, const TCvPalette256* AFilePalette,
                     const TCvPalette256* AUsedPalette) override;
  void RegionTextsChanged(const TBitmap32* ARegion, const TCvPalette256* AFilePalette,
                          const TCvPalette256* AUsedPalette, const std::string& AAuthor,
                          const std::string& AComment) override;
  // --- ICvDestClient (ignored) ---
  void ResizedChanged(int32_t, const TBitmap32*, bool) override {}
  void ResultChanged(uint64_t, int32_t, const TBitmap32*, const TCvBitmapList*, bool) override {}
  void ResultPaletteChanged(const TCvPalette256*, int32_t, int32_t) override {}

  // --- Size and position ---
  void CreateDimensionControls(bool AWithNativeButton);
  void CreatePositionControls(std::set<TCvPixelAspect> AAspects, bool AWithBorder);
  void ArrangeDimensionControls(const TvelShellUI& AUI, int32_t& ATop);
  void ArrangePositionControls(const TvelShellUI& AUI, int32_t& ATop);
  void SetSourceSize(int32_t AWidth, int32_t AHeight);
  // Whether both size edits hold a size, from the mode, a picture or the user.
  bool HoldsSize() const;
  void NativeDimensionClick();
  void SelectFillColorClick();
  void FillAsBorderClick();
  bool ShowsNativeDimension() const { return FShowsNativeDimension; }

  // --- Palette section ---
  // Palette-mode and palette-usage sets: bit n stands for code n.
  using TModeSet = uint32_t;
  using TUsageSet = uint32_t;
  static constexpr TModeSet ModeBit(TCvPaletteMode AMode) { return TModeSet(1) << int(AMode); }
  static constexpr TUsageSet UsageBit(TCvPaletteUsage AUsage) { return TUsageSet(1) << int(AUsage); }
  // Makes a fixed-palette list of a writer's own class.
  using TFixedPaletteComboFactory = std::function<TCvFixedPaletteComboBox*(QWidget* AParent)>;

  void CreatePaletteSeparator();
  void CreatePaletteLabel();
  void CreatePaletteLibraryControls();
  void CreateCustomPaletteControls();
  void CreateCustomPaletteExControls();
  void CreatePaletteIndexControls();
  void CreateBorderColorControls();
  void CreateUsageControls(TUsageSet AUsages);
  void CreateModeControls(TModeSet AModes);
  void CreateDestPalette(int32_t AColumns, int32_t ARows, bool ARefuseDrops);
  void CreatePaletteIndexLabel();
  void CreateMaxColorCountControls(int32_t AMin, int32_t AMax);
  void CreatePlaneCountControls(int32_t AMin, int32_t AMax);
  void CreateEhbControls();
  void CreateHam6Controls();
  void CreateHam8Controls();
  void CreateGrayPaletteControls();
  void CreateOriginalColorsControls();
  void CreateFixedPaletteControlsOfClass(const TFixedPaletteComboFactory& AComboClass, int32_t AColumns,
                                         int32_t ARows);
  void CreateFixedPaletteControls(int32_t AColumns, int32_t ARows);
  void CreateZxSpectrumPaletteControls(TModeSet AModes);
  void CreateSpectraPaletteControls(bool AWith64Single, TModeSet AModes);
  // The "Original palette" group: separator, "Use only original colors" and
  // a read-only 16 x 16 strip of the options' main palette.
  void CreateOriginalPaletteControls();
  void ArrangePaletteControls(const TvelShellUI& AUI, int32_t& ATop);
  // The picture of a palette-type or border-colour item: cells of the first
  // colours of APalette (crosses where there is none) right of a 3-pixel
  // transparent margin; AMask marks the margin white.
  static void DrawPaletteImage(const TCvPalette256* APalette, QImage& AImage, QImage& AMask);
  // Appends the picture of APalette, as DrawPaletteImage draws it, to AList.
  static void AddPalettePicture(TCvImageList& AList, const TCvPalette256& APalette);

  void UsageChange();
  void PlaneCountChange();
  void EhbClick();
  void Ham6Click();
  void Ham8Click();
  void EditPaletteClick();
  void UpdateHamState();
  bool SyncingControls() const { return FSyncingControls; }

  // --- Dithering, colour usage, flicker, line palettes ---
  void CreateDitheringControls(bool AWithBlockLimits, bool AWithCellMethod);
  void CreateColorUsageControls(bool AWithForceBright);
  void CreateMaxFlickeringControls();
  void CreateStyleControls();
  void CreateSafeModeControls();
  void CreatePchgControls(bool ASeparator, bool AInitial, bool APrev, bool ANext, bool AMaxChange);
  void ArrangeDitheringControls(const TvelShellUI& AUI, int32_t& ATop);
  void ArrangeColorUsageControls(const TvelShellUI& AUI, int32_t& ATop);
  void ArrangeMaxFlickeringControls(const TvelShellUI& AUI, int32_t& ATop);
  void ArrangeStyleControls(const TvelShellUI& AUI, int32_t& ATop);
  void ArrangeSafeModeControls(const TvelShellUI& AUI, int32_t& ATop);
  void ArrangePchgControls(const TvelShellUI& AUI, int32_t& ATop);

  // --- File format and comment ---
  void CreateFileFormatSeparator();
  void CreateFileFormatCheckBox(const QString& ACaption);
  void CreateCommentSeparator();
  void CreateCommentControls(bool AWithAuthor);
  void ArrangeFileFormatControls(const TvelShellUI& AUI, int32_t& ATop);
  void ArrangeCommentControls(const TvelShellUI& AUI, int32_t& ATop);
  void EditCommentClick();
  // Opens the comment editor on AText; True when it was confirmed.
  virtual bool EditComment(QString& AText);

  // --- Slots (null until their builder made them) ---
  TCvLabel* DimensionLabel = nullptr;
  TCvIntEdit* WidthEdit = nullptr;
  TCvLabel* TimesLabel = nullptr;
  TCvIntEdit* HeightEdit = nullptr;
  TCvButton* NativeDimensionButton = nullptr;
  TCvCheckBox* LockCheckBox = nullptr;
  TCvLabel* PositionLabel = nullptr;
  TCvComboBox* PositionCombo = nullptr;
  TCvLabel* AspectLabel = nullptr;
  TCvPixelAspectRatioComboBox* AspectCombo = nullptr;
  TCvLabel* FillColorLabel = nullptr;
  TCvColorBox* FillColorBox = nullptr;
  TCvButton* FillColorButton = nullptr;
  TCvCheckBox* FillAsBorderCheckBox = nullptr;
  TCvSeparator* PaletteSeparator = nullptr;
  TCvLabel* PaletteLabel = nullptr;
  TCvPaletteComboBox* PaletteCombo = nullptr;
  TCvCustomPaletteComboBox* CustomPaletteCombo = nullptr;
  TCvCustomPaletteComboBoxEx* CustomPaletteComboEx = nullptr;
  TCvPaletteIndexComboBoxEx* PaletteIndexCombo = nullptr;
  TCvImageList* PaletteImages = nullptr;
  TCvLabel* BorderColorLabel = nullptr;
  TCvComboBoxEx* BorderColorCombo = nullptr;
  TCvImageList* BorderColorImages = nullptr;
  TCvLabel* UsageLabel = nullptr;
  TCvPaletteUsageComboBox* UsageCombo = nullptr;
  TCvLabel* ModeLabel = nullptr;
  TCvPaletteModeComboBox* ModeCombo = nullptr;
  TCvButton* EditPaletteButton = nullptr;
  TCvDestPalette* PaletteStrip = nullptr;
  TCvPaletteIndexLabel* PaletteIndexLabel = nullptr;
  TCvLabel* MaxColorCountLabel = nullptr;
  TCvIntEdit* MaxColorCountEdit = nullptr;
  TCvLabel* PlaneCountLabel = nullptr;
  TCvTrackBar* PlaneCountTrackBar = nullptr;
  TCvCheckBox* EhbCheckBox = nullptr;
  TCvCheckBox* Ham6CheckBox = nullptr;
  TCvCheckBox* Ham8CheckBox = nullptr;
  TCvCheckBox* KeepWholePaletteCheckBox = nullptr;
  TCvCheckBox* GrayPaletteCheckBox = nullptr;
  TCvCheckBox* OriginalColorsCheckBox = nullptr;
  TCvLabel* FixedPaletteLabel = nullptr;
  TCvFixedPaletteComboBox* FixedPaletteCombo = nullptr;
  TCvDestPalette* FixedPaletteStrip = nullptr;
  TCvLabel* ColorUsageLabel = nullptr;
  TCvComboBox* ColorUsageCombo = nullptr;
  TCvLabel* MaxFlickeringLabel = nullptr;
  TCvTrackBar* MaxFlickeringTrackBar = nullptr;
  TCvLabel* StyleLabel = nullptr;
  TCvComboBox* StyleCombo = nullptr;
  TCvCheckBox* SafeModeCheckBox = nullptr;
  TCvSeparator* PchgSeparator = nullptr;
  TCvLabel* InitialLinesLabel = nullptr;
  TCvTrackBar* InitialLinesTrackBar = nullptr;
  TCvLabel* PrevLinesLabel = nullptr;
  TCvTrackBar* PrevLinesTrackBar = nullptr;
  TCvLabel* NextLinesLabel = nullptr;
  TCvTrackBar* NextLinesTrackBar = nullptr;
  TCvLabel* MaxChangeCountLabel = nullptr;
  TCvTrackBar* MaxChangeCountTrackBar = nullptr;
  TCvSeparator* DitheringSeparator = nullptr;
  TCvLabel* MethodLabel = nullptr;
  TCvComboBox* MethodCombo = nullptr;
  TCvLabel* ErrorDiffusionLabel = nullptr;
  TCvTrackBar* ErrorDiffusionTrackBar = nullptr;
  TCvCheckBox* LimitInsideBlockCheckBox = nullptr;
  TCvCheckBox* LimitAtBoundaryCheckBox = nullptr;
  TCvCheckBox* SerpentineCheckBox = nullptr;
  TCvLabel* CellMethodLabel = nullptr;
  TCvComboBox* CellMethodCombo = nullptr;
  TCvLabel* LightnessFixLabel = nullptr;
  TCvTrackBar* LightnessFixTrackBar = nullptr;
  TCvLabel* SaturationFixLabel = nullptr;
  TCvTrackBar* SaturationFixTrackBar = nullptr;
  TCvSeparator* FileFormatSeparator = nullptr;
  TCvCheckBox* FileFormatCheckBox = nullptr;
  TCvSeparator* CommentSeparator = nullptr;
  TCvLabel* AuthorLabel = nullptr;
  TCvEdit* AuthorEdit = nullptr;
  TCvLabel* CommentLabel = nullptr;
  TCvEdit* CommentEdit = nullptr;
  TCvButton* EditCommentButton = nullptr;
  // Made by writer panels that offer the choice; sized and read here.
  TCvLabel* CalculationLabel = nullptr;
  TCvComboBox* CalculationCombo = nullptr;

protected:
  void DestChanged() override { PassDestToControls(); }
  void PassDestToControls();
  bool FSyncingControls = false;

private:
  // What a size edit holds; 0 while it holds no size.
  static int32_t SizeEditValue(const TCvIntEdit& AEdit);
  TCvLabel* NewLabel(const char* ACaption, QWidget* AFocus, bool ARegister);
  TCvComboBox* NewCombo(std::initializer_list<const char*> AItems, int AIndex, bool APaletteChange);
  TCvTrackBar* NewTrackBar(int32_t ADefault, int32_t AMin, int32_t AMax, int32_t AValue, bool APaletteChange);
  TCvCheckBox* NewCheckBox(const char* ACaption, bool AChecked, bool APaletteChange);
  TCvSeparator* NewSeparator(const char* ACaption);
  void ComboRow(const TvelShellUI& AUI, int32_t& ATop, QWidget* ALabel, QWidget* ACombo);
  void TrackBarRow(const TvelShellUI& AUI, int32_t& ATop, QWidget* ALabel, TCvTrackBar* ATrackBar);
  void CheckBoxRow(const TvelShellUI& AUI, int32_t& ATop, QWidget* ACheckBox, int32_t AGap);
  void SeparatorRow(const TvelShellUI& AUI, int32_t& ATop, TCvSeparator* ASeparator);
  TCvImageList* NewImageList();
  // The coupled controls as they stand, and the writing back of a state
  // (while SyncingControls keeps their events from running the rules).
  TCvPaletteCouplingState CouplingState() const;
  void ApplyCouplingState(const TCvPaletteCouplingState& AState);
  // Runs ARule on the coupled controls with SyncingControls set, then ends
  // as the plane and EHB/HAM handlers do.
  void RunCoupledRule(void (*ARule)(TCvPaletteCouplingState&));

  TCvDestEngineOptions* FOptions;
  bool FShowsNativeDimension = false;
};

// The pixel aspects a position group offers for a mode whose current aspect
// is ACurrent, given the writer's own set (empty: the simple ratio that
// belongs to ACurrent); "1:1" and ACurrent always belong to it.
std::set<TCvPixelAspect> OfferedPixelAspects(std::set<TCvPixelAspect> AAspects, TCvPixelAspect ACurrent);
// The dimension edits' values for a region of AWidth x AHeight at the pixel
// aspect pair APixelAspect (b low, a high), fitted into AMaxSize and raised
// to AMinSize (both width low, height high).
std::pair<int32_t, int32_t> SourceSizeForAspect(int32_t AWidth, int32_t AHeight, uint64_t APixelAspect,
                                                uint64_t AMinSize, uint64_t AMaxSize);

// Makes a panel of class T and runs its after-construction step. A builder
// that raises (an option value its lists don't offer) leaves no half-built
// panel behind.
template <class T>
T* CvCreateEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions) {
  std::unique_ptr<T> panel(new T(AOwner, AOptions));
  panel->AfterConstruction();
  return panel.release();
}

// The same as the panel factory a writer's registry entry holds.
template <class T>
TCvDestEngineUI* CvMakeEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions) {
  return CvCreateEngineUI<T>(AOwner, AOptions);
}
