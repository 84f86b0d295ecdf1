#pragma once
// The Import dialog: shows the readers that recognised a native file, lets
// the user pick one and set the pixel size, palette kind, palette variant
// and mixing calculation while a preview shows the decoded picture, and
// imports the picture, the file's palettes, or both. The decoded picture
// can also be copied or saved as BMP, PNG or GIF without importing it.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include <QString>

#include "app/controls/CvSource.h"
#include "core/CvDestEngineOptions.h"
#include "shell/velShellDialogs.h"

class QAction;
class QMenu;
class QPlainTextEdit;
class TCvBitmap;
class TCvComboBox;
class TCvDestPalette;
class TCvLabel;
class TCvLoadSource;
class TCvSourceDestImage;
class TCvSourceEngine;
class TCvSourceEngineList;
class TCvTrackBar;
class TvelShellEdit;

// The formats the decoded picture can be saved in.
enum class TCvImportSaveFormat : uint8_t { sfBmp, sfPng, sfGif };

class TLoadScrForm : public TvelShellCustomDialogForm {
public:
  // Modal results of the import buttons besides 1 ("&Import image") and 2.
  static constexpr int ImportBothResult = 100;
  static constexpr int ImportPaletteResult = 101;

  // The load source and the candidates stay the caller's and must outlive
  // the dialog. Made through ShellCreateForm: the after-construction step
  // selects candidate 0, and a failing decode there ends the creation.
  TLoadScrForm(TCvLoadSource& ALoadSource, TCvSourceEngineList& AEngines);
  ~TLoadScrForm() override;

  void AfterConstruction() override;
  // Shows the dialog modally. The picture, its palettes and texts are given
  // for "&Import image" and "Import image and palette" only; the result is
  // true when a picture was handed over.
  bool Execute(TCvImportResult& AResult);

  int32_t GetContentWidth() override;
  void UpdateSizes() override;
  void ArrangeContent(TRect& ARect) override;

  // Makes ACandidate the current reader (no change when it already is).
  void SelectEngine(int32_t ACandidate);
  // Decodes the current reader again and refills every control from it.
  void Refresh();
  // Adds the current reader's palettes (one per variant) to the palette library.
  void AddPalettesToLibrary();
  // A fresh decode enlarged by the pixel factors: what copy and save use.
  std::unique_ptr<TCvBitmap> OutputBitmap() const;
  void CopyImage();
  // Asks for a file name through the dialog service and saves; false when cancelled.
  bool SaveImage(TCvImportSaveFormat AFormat);

  TCvSourceEngine* Engine() const { return FEngine; }
  const TCvBitmap* Bitmap() const { return FBitmap.get(); }
  const TBitmap32* Preview() const { return FPreview.get(); }
  int32_t PixelWidth() const { return FPixelWidth; }
  int32_t PixelHeight() const { return FPixelHeight; }

  QPlainTextEdit* CommentMemo() const { return FCommentMemo; }
  TCvSourceDestImage* PreviewImage() const { return FPreviewImage; }
  TvelShellEdit* InfoEdit() const { return FInfoEdit; }
  // The description of the only candidate; null with several.
  TCvLabel* ReaderLabel() const { return FReaderLabel; }
  // "Image &type:" and the list of candidates; null with one.
  TCvLabel* TypeLabel() const { return FTypeLabel; }
  TCvComboBox* TypeCombo() const { return FTypeCombo; }
  TCvLabel* GeometryLabel() const { return FGeometryLabel; }
  TCvLabel* PixelWidthLabel() const { return FPixelWidthLabel; }
  TCvTrackBar* PixelWidthBar() const { return FPixelWidthBar; }
  TCvLabel* PixelHeightLabel() const { return FPixelHeightLabel; }
  TCvTrackBar* PixelHeightBar() const { return FPixelHeightBar; }
  TCvLabel* PaletteLabel() const { return FPaletteLabel; }
  TCvComboBox* PaletteCombo() const { return FPaletteCombo; }
  TCvLabel* VariantLabel() const { return FVariantLabel; }
  TCvComboBox* VariantCombo() const { return FVariantCombo; }
  TCvLabel* CalculationLabel() const { return FCalculationLabel; }
  TCvComboBox* CalculationCombo() const { return FCalculationCombo; }
  TCvDestPalette* PaletteStrip() const { return FPaletteStrip; }
  QMenu* SaveMenu() const { return FSaveMenu; }
  QAction* SaveAction(TCvImportSaveFormat AFormat) const { return FSaveActions[size_t(AFormat)]; }
  TvelShellDialogButton* CopyButton() const { return FCopyButton; }
  TvelShellDialogButton* SaveButton() const { return FSaveButton; }
  TvelShellDialogButton* ImportButton() const { return FImportButton; }
  TvelShellDialogButton* ImportBothButton() const { return FImportBothButton; }
  TvelShellDialogButton* ImportPaletteButton() const { return FImportPaletteButton; }
  TvelShellDialogButton* CancelButton() const { return FCancelButton; }

private:
  void ClearPicture();
  void UpdateTexts();
  void FillLists();
  void UpdatePaletteStrip();
  void PixelSizeChanged();
  void PaletteTypeChosen();
  void VariantChosen();
  void CalculationChosen();
  void Relayout();
  TCvLabel* NewLabel(const char* ACaption, QWidget* AFocus);
  TCvComboBox* NewCombo();
  TCvTrackBar* NewTrackBar();

  TCvLoadSource& FLoadSource;
  TCvSourceEngineList& FEngines;
  TCvSourceEngine* FEngine = nullptr;
  std::unique_ptr<TCvBitmap> FBitmap;
  std::unique_ptr<TBitmap32> FPreview;
  int32_t FUpdateCount = 0;
  int32_t FPixelWidth = 1;
  int32_t FPixelHeight = 1;

  QPlainTextEdit* FCommentMemo = nullptr;
  TCvSourceDestImage* FPreviewImage = nullptr;
  TvelShellEdit* FInfoEdit = nullptr;
  TCvLabel* FReaderLabel = nullptr;
  TCvLabel* FTypeLabel = nullptr;
  TCvComboBox* FTypeCombo = nullptr;
  TCvLabel* FGeometryLabel = nullptr;
  TCvLabel* FPixelWidthLabel = nullptr;
  TCvTrackBar* FPixelWidthBar = nullptr;
  TCvLabel* FPixelHeightLabel = nullptr;
  TCvTrackBar* FPixelHeightBar = nullptr;
  TCvLabel* FPaletteLabel = nullptr;
  TCvComboBox* FPaletteCombo = nullptr;
  TCvLabel* FVariantLabel = nullptr;
  TCvComboBox* FVariantCombo = nullptr;
  TCvLabel* FCalculationLabel = nullptr;
  TCvComboBox* FCalculationCombo = nullptr;
  TCvDestPalette* FPaletteStrip = nullptr;
  QMenu* FSaveMenu = nullptr;
  QAction* FSaveActions[3] = {};
  TvelShellDialogButton* FCopyButton = nullptr;
  TvelShellDialogButton* FSaveButton = nullptr;
  TvelShellDialogButton* FImportButton = nullptr;
  TvelShellDialogButton* FImportBothButton = nullptr;
  TvelShellDialogButton* FImportPaletteButton = nullptr;
  TvelShellDialogButton* FCancelButton = nullptr;
};

// The pixel factors (width, height) a reader's default pixel aspect a:b
// asks for: a < b gives (1, b / a), otherwise (a / b, 1), rounded to the
// nearest integer with halves to even.
std::pair<int32_t, int32_t> ImportPixelFactors(TCvPixelAspect AAspect);

// The comment block as the dialog shows it: a line break after every 16 characters.
QString ImportCommentBlockText(const std::string& ABlock);

// Makes TCvSource::Import show this dialog; the window's start-up calls it.
void InstallImportDialog();
