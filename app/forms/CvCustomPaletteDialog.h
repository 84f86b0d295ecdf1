#pragma once
// The custom palette editor: in palette mode "Custom" the user picks by hand
// which colours of the target machine a conversion may use. TCvCustomPalette
// is the grid of every colour the target can show; a click toggles a colour,
// a palette file (chosen or dropped) selects the colours nearest to its
// entries. The selection is the first colour mask of the destination's
// options. Marks show the colours of the last result and the colours the
// source picture comes close to. TCustomForm is the modal dialog around it,
// opened by the option panels' EditPalette.
#include <QTimer>

#include <cstdint>
#include <filesystem>
#include <functional>

#include "app/controls/CvClientList.h"
#include "app/controls/CvDest.h"
#include "app/controls/CvPaletteControls.h"
#include "core/CvColor.h"
#include "core/CvPalette.h"
#include "shell/velShellFormEx.h"

class QMimeData;
class QPushButton;
class TLabel;

// Entry i of the result is set when entry i of APalette is the nearest one
// (linear-light distance) to some pixel of APicture. Each distinct colour is
// looked up once, on the job pool. Entries from 4096 on are never marked.
TCvColorMask NearestEntryMask(const TCvPalette& APalette, const TBitmap32& APicture);
// Entry i is set when its exact colour occurs in AColors (null: none).
TCvColorMask ExactEntryMask(const TCvPalette& APalette, const TCvPalette256* AColors);

class TCvCustomPalette : public TCvBorderControl, public ICvDestClient {
public:
  using THotColorEvent = std::function<void(TCvCustomPalette* ASender, bool AHasColor, const TCvColor& AColor)>;
  using TChangeEvent = std::function<void(TCvCustomPalette* ASender)>;

  explicit TCvCustomPalette(QWidget* AParent = nullptr);
  // Commits a pending change at once and leaves the destination's clients.
  ~TCvCustomPalette() override;

  // The palette shown (not owned; one cell per entry, at most 4096).
  const TCvPalette* Palette() const { return FPalette; }
  void SetPalette(const TCvPalette* APalette);
  // The number of cells: the palette's entries, at most 4096.
  int32_t CellCount() const;
  int32_t CellSize() const { return FCellSize; }
  // The cell size becomes the larger of AValue and 3, plus 10.
  void SetCellSize(int32_t AValue);
  int32_t Columns() const { return FColumns; }
  void SetColumns(int32_t AValue);
  int32_t Rows() const { return FRows; }
  void SetRows(int32_t AValue);

  // The destination whose options are edited (not owned): the selection
  // starts from its first colour mask, the marks from its last result and
  // its resized picture.
  TCvDest* Dest() const { return FDest.Get(); }
  void SetDest(TCvDest* ADest);

  const TCvColorMask& Selected() const { return FSelected; }
  const TCvColorMask& InResult() const { return FInResult; }
  const TCvColorMask& InSource() const { return FInSource; }
  int32_t HotIndex() const { return FHotIndex; }
  bool Pending() const { return FPending; }
  // Null until the first change waited for it.
  const QTimer* CommitTimer() const { return FCommitTimer; }

  // The entry under the client point (AX, AY), or -1 in a cell's two-pixel
  // gap, past the last entry or outside the grid.
  int32_t IndexAt(int32_t AX, int32_t AY) const;
  // Toggles entry AIndex as a click does.
  void Toggle(int32_t AIndex);
  // Selects the entries nearest to the colours of a palette file and
  // converts again at once; raises, selection unchanged, when the file
  // cannot be read.
  void LoadFromFile(const std::filesystem::path& AFileName);
  // Every entry off (the change waits for Commit).
  void Clear();
  // With ANow the destination converts again at once; otherwise in one
  // second, unless another change comes first.
  void Commit(bool ANow);

  // Whether a drag of AData with the allowed actions may drop here.
  bool CanDrop(const QMimeData* AData, Qt::DropActions AActions) const;
  // Loads the first dropped file.
  void LoadDroppedFile(const QMimeData* AData);

  void SetOnHotColor(THotColorEvent AHandler) { FOnHotColor = std::move(AHandler); }
  void SetOnChange(TChangeEvent AHandler) { FOnChange = std::move(AHandler); }

  // --- ICvDestClient ---
  void ResizedChanged(int32_t, const TBitmap32*, bool) override {}
  void ResultChanged(uint64_t, int32_t, const TBitmap32*, const TCvBitmapList*, bool) override {}
  void ResultPaletteChanged(const TCvPalette256* APalette, int32_t APaletteIndex, int32_t APaletteChoice) override;

protected:
  void paintEvent(QPaintEvent* AEvent) override;
  void resizeEvent(QResizeEvent* AEvent) override;
  void changeEvent(QEvent* AEvent) override;
  void mouseMoveEvent(QMouseEvent* AEvent) override;
  void mousePressEvent(QMouseEvent* AEvent) override;
  void leaveEvent(QEvent* AEvent) override;
  void dragEnterEvent(QDragEnterEvent* AEvent) override;
  void dragMoveEvent(QDragMoveEvent* AEvent) override;
  void dropEvent(QDropEvent* AEvent) override;

private:
  void AdjustSize();
  void Invalidate();
  void BuildPicture();
  void SetHotIndex(int32_t AIndex);
  void WriteMask();
  void DoChange();
  QPoint ClientPoint(const QPointF& APosition) const;

  const TCvPalette* FPalette = nullptr;
  TCvPartnerLink<TCvDest> FDest;
  TCvColorMask FSelected;
  TCvColorMask FInResult;
  TCvColorMask FInSource;
  int32_t FCellSize = 5;
  int32_t FColumns = 16;
  int32_t FRows = 16;
  int32_t FHotIndex = -1;
  bool FPending = false;
  QTimer* FCommitTimer = nullptr;
  QImage FPicture;
  bool FPictureValid = false;
  THotColorEvent FOnHotColor;
  TChangeEvent FOnChange;
};

// The dialog "Custom palette".
class TCustomForm : public TvelShellUIForm {
public:
  // A grid of AColumns columns (0: about the square root of the count)
  // showing APalette, which must outlive the dialog.
  TCustomForm(HWND AWnd, const TCvPalette* APalette, int32_t AColumns);

  // Edits the colour mask of ADest's options modally; returns the modal result.
  int Execute(TCvDest* ADest);

  TCvCustomPalette* Grid() const { return FGrid; }
  TLabel* PaletteLabel() const { return FPaletteLabel; }
  TLabel* ColorLabel() const { return FColorLabel; }
  QPushButton* LoadButton() const { return FLoadButton; }
  QPushButton* SaveButton() const { return FSaveButton; }
  QPushButton* ResetButton() const { return FResetButton; }

  void LoadClick();
  void SaveClick();
  void ResetClick();

  void UpdateSizes() override;
  void ArrangeControls() override;
  TSize GetContentSize() override;

protected:
  void keyPressEvent(QKeyEvent* AEvent) override;

private:
  void UpdateButtons();
  void HotColor(bool AHasColor, const TCvColor& AColor);

  TLabel* FPaletteLabel;
  TCvCustomPalette* FGrid;
  TLabel* FColorLabel;
  QPushButton* FLoadButton;
  QPushButton* FSaveButton;
  QPushButton* FResetButton;
};

// Makes the option panels' "Edit..." open this dialog (the program's
// start-up calls it once).
void RegisterCustomPaletteDialog();
