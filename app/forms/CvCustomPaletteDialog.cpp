/*
 * Shows the entries of a palette as a grid of cells, in which the user toggles which entries the
 * destination options' colour mask selects. The selection is written to the options at once, but
 * the destination's Update runs only 1000 ms after the last toggle, or at once on load, reset and
 * destruction. Besides the selection, each cell can carry two more marks: entries nearest to some
 * colour of the destination's resized picture (NearestEntryMask, split into jobs for many colours)
 * and entries found exactly in its result palette (ExactEntryMask). TCustomForm hosts the grid
 * with Load, Save and Reset buttons and shows the hovered colour. RegisterCustomPaletteDialog
 * installs the dialog as the panel's palette-edit hook.
 */
#include "app/forms/CvCustomPaletteDialog.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <unordered_set>
#include <vector>

#include "app/controls/CvControls.h"
#include "app/controls/CvDestEngineUI.h"
#include "app/controls/CvDropTarget.h"
#include "app/controls/CvDialogService.h"
#include "core/CvPaletteRGB.h"
#include "core/CvRound.h"
#include "core/CvThreadJob.h"
#include "shell/velShellBaseExtension.h"
#include "shell/velShellLabel.h"

namespace {

// Upper bound of cells and mask indices: entries past it are never drawn, selected or marked.
constexpr int32_t kMaxCells = 4096;
// Interval of the single-shot commit timer, in ms; each toggle restarts it, so a burst of clicks
// ends in one Update.
constexpr int kCommitDelay = 1000;

// Looks up the nearest entries of a run of distinct colours ($RRGGBB) and
// marks them in its own mask, merged by the caller.
class TNearestJob : public TCvJob {
public:
  // Keeps references only, so the palette and colour list must outlive the job; NearestEntryMask
  // keeps both as locals until the jobs have run.
  TNearestJob(const TCvPalette& APalette, const std::vector<uint32_t>& AColors, int32_t AFirst, int32_t ALast)
      : FPalette(APalette), FColors(AColors), FFirst(AFirst), FLast(ALast) {}
  // Each job writes only its own Mask, so the jobs share nothing writable; the caller ORs the
  // masks together afterwards.
  void Execute() override { Mark(FPalette, FColors, FFirst, FLast, Mask); }

  static void Mark(const TCvPalette& APalette, const std::vector<uint32_t>& AColors, int32_t AFirst, int32_t ALast,
                   TCvColorMask& AMask) {
    const double* linear = CvSRGBToLinearTable;
    for (int32_t i = AFirst; i <= ALast; ++i) {
      // Each colour is split into 8-bit channels for the linear lookup; for example 0x3366CC reads
      // table entries 0x33, 0x66 and 0xCC.
      const uint32_t c = AColors[size_t(i)];
      const TCvLinRGBColor color{linear[(c >> 16) & 0xFF], linear[(c >> 8) & 0xFF], linear[c & 0xFF]};
      const int32_t index = APalette.FindNearest(color);
      // An index outside 0..kMaxCells-1 is skipped rather than set.
      if (index >= 0 && index < kMaxCells) AMask.set(size_t(index));
    }
  }

  TCvColorMask Mask;

private:
  const TCvPalette& FPalette;
  const std::vector<uint32_t>& FColors;
  int32_t FFirst;
  int32_t FLast;
};

uint32_t PackStdRGB(const TCvStdRGBColor& AColor) {
  // Packs red into bits 16-23, green into 8-15 and blue into 0-7, the same layout as the picture's
  // colours, so packed values compare directly.
  return (uint32_t(AColor.R) << 16) | (uint32_t(AColor.G) << 8) | uint32_t(AColor.B);
}

// A one-pixel square outline through the corners (X1, Y1) and (X2, Y2), both inside.
void Outline(QPainter& APainter, int AX1, int AY1, int AX2, int AY2, const QColor& AColor) {
  // Draws four one-pixel strips: top, bottom, left and right edge. For (0,0)-(3,3) that is a 4x4
  // ring with an empty 2x2 middle.
  if (AX2 < AX1 || AY2 < AY1) return;
  APainter.fillRect(AX1, AY1, AX2 - AX1 + 1, 1, AColor);
  APainter.fillRect(AX1, AY2, AX2 - AX1 + 1, 1, AColor);
  APainter.fillRect(AX1, AY1, 1, AY2 - AY1 + 1, AColor);
  APainter.fillRect(AX2, AY1, 1, AY2 - AY1 + 1, AColor);
}

std::filesystem::path ToPath(const QString& AFileName) { return std::filesystem::path(AFileName.toStdU16String()); }

QString FolderOf(const QString& AFileName) { return QFileInfo(AFileName).absolutePath(); }

}  // namespace

// Finds the palette entries that are nearest to at least one colour of the picture. Each distinct
// colour is looked up once, not each pixel, so the cost follows the number of colours; an empty
// picture or palette gives an empty mask.
TCvColorMask NearestEntryMask(const TCvPalette& APalette, const TBitmap32& APicture) {
  TCvColorMask result;
  if (APicture.Empty() || APalette.GetCount() <= 0) return result;
  // The distinct colours, as one bit each of the 2^24 possible ones.
  std::vector<uint64_t> seen(size_t(1) << 18, 0);
  const size_t pixels = size_t(APicture.Width()) * size_t(APicture.Height());
  const TColor32* bits = APicture.Bits();
  for (size_t i = 0; i < pixels; ++i) {
    // The top byte is masked off, so pixels differing only there count as one colour. Colour c
    // sets bit c & 63 of word c >> 6: 0x0000C5 (197) sets bit 5 of word 3.
    const uint32_t c = bits[i] & 0xFFFFFFu;
    seen[c >> 6] |= uint64_t(1) << (c & 63);
  }
  std::vector<uint32_t> colors;
  // Reads the set bits back in ascending colour order; w &= w - 1 clears the lowest set bit, whose
  // position countr_zero gives.
  for (size_t word = 0; word < seen.size(); ++word)
    for (uint64_t w = seen[word]; w != 0; w &= w - 1)
      colors.push_back(uint32_t(word << 6) | uint32_t(std::countr_zero(w)));
  // The palette's lazily filled colour forms are filled before the jobs read them.
  if (const auto* p256 = dynamic_cast<const TCvPalette256*>(&APalette)) p256->FillCaches();

  TCvJobRange range;
  range.Init(int32_t(colors.size()), 0);
  // Small inputs, or a range of a single part, are marked on this thread with no jobs.
  if (range.Parts <= 1 || colors.size() < 256) {
    TNearestJob::Mark(APalette, colors, 0, int32_t(colors.size()) - 1, result);
    return result;
  }
  TCvJobList jobs;
  int32_t first = 0, last = 0;
  while (range.Next(first, last)) jobs.AddNew<TNearestJob>(APalette, colors, first, last);
  jobs.Run(nullptr);
  // Masks are merged only after Run, so no job's mask is read while it is written.
  for (int32_t i = 0; i < jobs.Count(); ++i) result |= static_cast<TNearestJob*>(jobs.GetJob(i))->Mask;
  return result;
}

// Marks the entries whose 8-bit RGB equals some colour of AColors exactly; null or empty AColors
// gives an empty mask. Duplicate entries in the palette are all marked.
TCvColorMask ExactEntryMask(const TCvPalette& APalette, const TCvPalette256* AColors) {
  TCvColorMask result;
  if (!AColors || AColors->Count() == 0) return result;
  std::unordered_set<uint32_t> colors;
  for (int32_t i = 0; i < AColors->Count(); ++i) colors.insert(PackStdRGB(AColors->GetStdRGB(i)));
  // Entries past kMaxCells are not looked at.
  const int32_t count = std::min(APalette.GetCount(), kMaxCells);
  for (int32_t i = 0; i < count; ++i)
    if (colors.count(PackStdRGB(APalette.GetStdRGB(i)))) result.set(size_t(i));
  return result;
}

// ---------------------------------------------------------------------------
// TCvCustomPalette

TCvCustomPalette::TCvCustomPalette(QWidget* AParent) : TCvBorderControl(AParent) {
  // Mouse tracking lets hovering without a button update the hot colour; drops take palette files.
  setMouseTracking(true);
  setAcceptDrops(true);
  AdjustSize();
}

TCvCustomPalette::~TCvCustomPalette() {
  // Without a destination there is nothing to detach from or commit to.
  TCvDest* dest = FDest.Get();
  if (!dest) return;
  // Detached first, so the destination no longer calls into the control while it is torn down.
  dest->RemoveClient(this);
  // A delayed commit still pending is run now, so the last toggles reach the destination before
  // the timer dies with the control.
  if (FPending) {
    // A destructor must not raise; a failing conversion start shows itself.
    ShellGuardedCall(nullptr, [&] { Commit(true); });
  }
  FDest.Set(nullptr, nullptr);
}

// Clamped to 0..kMaxCells, so every cell index is a valid mask index; 0 without a palette.
int32_t TCvCustomPalette::CellCount() const { return FPalette ? std::clamp(FPalette->GetCount(), 0, kMaxCells) : 0; }

void TCvCustomPalette::AdjustSize() {
  const int frame = 2 * frameWidth();
  // Each cell reserves two trailing gap pixels, and the last column and row drop theirs: 16
  // columns of 26 give 414 plus both frame edges. At least 1 pixel each way.
  resize(std::max(FCellSize * FColumns - 2, 1) + frame, std::max(FCellSize * FRows - 2, 1) + frame);
  Invalidate();
}

void TCvCustomPalette::Invalidate() {
  FPictureValid = false;
  update();
}

void TCvCustomPalette::SetPalette(const TCvPalette* APalette) {
  FPalette = APalette;
  // A hot index past the new count is dropped; a changed size rebuilds the picture.
  if (FHotIndex >= CellCount()) FHotIndex = -1;
  AdjustSize();
}

void TCvCustomPalette::SetCellSize(int32_t AValue) {
  // Stored with 10 extra pixels for the outlines and gaps: a value of 16 gives cells of 26, whose
  // swatch (d - 12) is 14 wide. Values below 3 count as 3.
  FCellSize = std::max(AValue, 3) + 10;
  AdjustSize();
}

void TCvCustomPalette::SetColumns(int32_t AValue) {
  FColumns = std::max(AValue, 1);
  AdjustSize();
}

void TCvCustomPalette::SetRows(int32_t AValue) {
  FRows = std::max(AValue, 1);
  AdjustSize();
}

void TCvCustomPalette::SetDest(TCvDest* ADest) {
  if (TCvDest* old = FDest.Get()) old->RemoveClient(this);
  // The callback runs when the destination goes first; it drops the pending commit so the timer
  // never calls Update on it.
  FDest.Set(ADest, [this] {
    // The destination went first: nothing is left to commit to.
    FPending = false;
    if (FCommitTimer) FCommitTimer->stop();
  });
  // All three masks are rebuilt from the new destination: selection from its options' mask, exact
  // marks from its result palette and nearest marks from its resized picture; missing parts leave
  // the mask empty.
  FSelected.reset();
  FInResult.reset();
  FInSource.reset();
  if (ADest) {
    ADest->AddClient(this);
    if (const TCvDestEngineOptions* options = ADest->Options()) FSelected = options->ColorMask();
    if (FPalette) {
      FInResult = ExactEntryMask(*FPalette, &ADest->ResultPalette());
      if (const TBitmap32* resized = ADest->Resized()) FInSource = NearestEntryMask(*FPalette, *resized);
    }
  }
  Invalidate();
}

void TCvCustomPalette::ResultPaletteChanged(const TCvPalette256* APalette, int32_t, int32_t) {
  // Only the exact result marks are refreshed; the two range arguments are not used.
  FInResult = FPalette ? ExactEntryMask(*FPalette, APalette) : TCvColorMask();
  Invalidate();
}

int32_t TCvCustomPalette::IndexAt(int32_t AX, int32_t AY) const {
  const int32_t d = FCellSize;
  // Points left of or above the grid, or right of its last column, would
  // otherwise fall into a neighbouring cell.
  if (AX < 0 || AY < 0 || AX >= d * FColumns) return -1;
  // With d = 26 and 16 columns, (55, 30) falls in column 2, row 1, giving index 18.
  const int32_t index = AX / d + (AY / d) * FColumns;
  // The last two pixels of each cell are the gap: (50, 30) has 50 % 26 = 24, so it hits no cell.
  // Indexes past the cell count also give -1.
  if (index >= CellCount() || AX % d >= d - 2 || AY % d >= d - 2) return -1;
  return index;
}

void TCvCustomPalette::WriteMask() {
  TCvDest* dest = FDest.Get();
  if (!dest || !dest->Options()) return;
  // The options get the mask at once; the destination's rebuild comes only with Commit.
  dest->Options()->SetColorMask(FSelected);
}

void TCvCustomPalette::DoChange() {
  if (FOnChange) FOnChange(this);
}

void TCvCustomPalette::Toggle(int32_t AIndex) {
  // Index -1 from a click in a gap or outside the grid, or any out-of-range index, is ignored.
  if (AIndex < 0 || AIndex >= CellCount()) return;
  FSelected.flip(size_t(AIndex));
  WriteMask();
  Invalidate();
  DoChange();
  // The mask is already in the options here, so the delayed Update sees it.
  Commit(false);
}

void TCvCustomPalette::Clear() {
  // Does not commit; ResetClick commits right after.
  FSelected.reset();
  WriteMask();
  Invalidate();
  DoChange();
}

void TCvCustomPalette::Commit(bool ANow) {
  TCvDest* dest = FDest.Get();
  if (!dest) return;
  // An immediate commit cancels any delayed one so Update runs once.
  if (ANow) {
    if (FCommitTimer) FCommitTimer->stop();
    FPending = false;
    dest->Update(false);
    return;
  }
  // The timer is made on first use, as a child of the control, and restarted by each later call.
  if (!FCommitTimer) {
    FCommitTimer = new QTimer(this);
    FCommitTimer->setSingleShot(true);
    FCommitTimer->setInterval(kCommitDelay);
    QObject::connect(FCommitTimer, &QTimer::timeout, this, [this] { ShellGuardedCall(this, [this] { Commit(true); }); });
  }
  FCommitTimer->start();
  FPending = true;
}

// Selects, for each colour of the file, the nearest grid entry, then commits at once. Several
// colours may select the same entry; without a palette the selection becomes empty.
void TCvCustomPalette::LoadFromFile(const std::filesystem::path& AFileName) {
  TCvPalette256 loaded;
  loaded.LoadFromFile(AFileName);
  TCvColorMask selected;
  if (FPalette)
    for (int32_t i = 0; i < loaded.Count(); ++i) {
      const int32_t index = FPalette->FindNearest(loaded.GetLinRGB(i));
      if (index >= 0 && index < CellCount()) selected.set(size_t(index));
    }
  FSelected = selected;
  Invalidate();
  WriteMask();
  Commit(true);
  DoChange();
}

QPoint TCvCustomPalette::ClientPoint(const QPointF& APosition) const {
  const QPoint origin = contentsRect().topLeft();
  // Flooring keeps a position such as -0.5 at -1, outside the grid, instead of truncating it to
  // cell 0; the frame offset is removed.
  return QPoint(int(std::floor(APosition.x())) - origin.x(), int(std::floor(APosition.y())) - origin.y());
}

void TCvCustomPalette::SetHotIndex(int32_t AIndex) {
  if (AIndex == FHotIndex) return;
  FHotIndex = AIndex;
  // The callback fires only on a change of index.
  if (!FOnHotColor) return;
  TCvColor color;
  // With no hot cell the callback gets AHasColor false and entry 0's colour, or a default colour
  // when there are no cells, which also keeps FPalette from being read while null.
  const int32_t shown = AIndex >= 0 ? AIndex : 0;
  if (shown < CellCount()) color.InitStdRGB(FPalette->GetStdRGB(shown));
  FOnHotColor(this, AIndex >= 0, color);
}

void TCvCustomPalette::mouseMoveEvent(QMouseEvent* AEvent) {
  TCvBorderControl::mouseMoveEvent(AEvent);
  const QPoint p = ClientPoint(AEvent->position());
  ShellGuardedCall(this, [&] { SetHotIndex(IndexAt(p.x(), p.y())); });
}

void TCvCustomPalette::mousePressEvent(QMouseEvent* AEvent) {
  TCvBorderControl::mousePressEvent(AEvent);
  if (AEvent->button() != Qt::LeftButton) return;
  const QPoint p = ClientPoint(AEvent->position());
  // A click in a gap sets the hot index to -1 and toggles nothing.
  ShellGuardedCall(this, [&] {
    const int32_t index = IndexAt(p.x(), p.y());
    SetHotIndex(index);
    Toggle(index);
  });
}

void TCvCustomPalette::leaveEvent(QEvent* AEvent) {
  TCvBorderControl::leaveEvent(AEvent);
  ShellGuardedCall(this, [&] { SetHotIndex(-1); });
}

// Draws every cell into an image cached until invalidated. Per cell, from the inside: swatch at
// inset 5, gray ring at 3, a double gray ring at 2 and 1 for source colours, a double text-colour
// ring at 0 and 1 for the selection, and a red ring at 1 for result colours, drawn last over the
// inner ring of the others.
void TCvCustomPalette::BuildPicture() {
  const QRect client = contentsRect();
  // At least one pixel each way, so the image is never null.
  const int W = std::max(client.width(), 1);
  const int H = std::max(client.height(), 1);
  FPicture = QImage(W, H, QImage::Format_RGB32);
  const QPalette& colors = palette();
  FPicture.fill(colors.color(QPalette::Base));
  QPainter painter(&FPicture);
  const QColor grayText = CvGrayTextColor();
  const QColor windowText = colors.color(QPalette::Active, QPalette::Text);
  const QColor red(255, 0, 0);
  const int d = FCellSize;
  for (int32_t i = 0; i < CellCount(); ++i) {
    const int x = (i % FColumns) * d;
    const int y = (i / FColumns) * d;
    // Cells past the image's edge are skipped.
    if (x >= W || y >= H) continue;
    Outline(painter, x + 3, y + 3, x + d - 6, y + d - 6, grayText);
    const TCvStdRGBColor c = FPalette->GetStdRGB(i);
    painter.fillRect(x + 5, y + 5, d - 12, d - 12, QColor(c.R, c.G, c.B));
    if (FInSource.test(size_t(i))) {
      Outline(painter, x + 2, y + 2, x + d - 5, y + d - 5, grayText);
      Outline(painter, x + 1, y + 1, x + d - 4, y + d - 4, grayText);
    }
    if (FSelected.test(size_t(i))) {
      Outline(painter, x, y, x + d - 3, y + d - 3, windowText);
      Outline(painter, x + 1, y + 1, x + d - 4, y + d - 4, windowText);
    }
    if (FInResult.test(size_t(i))) Outline(painter, x + 1, y + 1, x + d - 4, y + d - 4, red);
  }
  FPictureValid = true;
}

void TCvCustomPalette::paintEvent(QPaintEvent* AEvent) {
  QFrame::paintEvent(AEvent);
  // Rebuilt on invalidation or when the contents size no longer matches the cached image.
  if (!FPictureValid || FPicture.size() != contentsRect().size()) BuildPicture();
  QPainter painter(this);
  painter.drawImage(contentsRect().topLeft(), FPicture);
}

void TCvCustomPalette::resizeEvent(QResizeEvent* AEvent) {
  TCvBorderControl::resizeEvent(AEvent);
  // Only marks the image stale; Qt repaints after a resize.
  FPictureValid = false;
}

void TCvCustomPalette::changeEvent(QEvent* AEvent) {
  TCvBorderControl::changeEvent(AEvent);
  // Enable and palette changes alter the colours BuildPicture takes from palette().
  if (AEvent->type() == QEvent::EnabledChange || AEvent->type() == QEvent::PaletteChange) Invalidate();
}

bool TCvCustomPalette::CanDrop(const QMimeData* AData, Qt::DropActions AActions) const {
  return CvCanDropFiles(AData, AActions);
}

void TCvCustomPalette::LoadDroppedFile(const QMimeData* AData) {
  // Only the first dropped file is loaded.
  const QString file = CvFirstDroppedFile(AData);
  if (!file.isEmpty()) LoadFromFile(ToPath(file));
}

void TCvCustomPalette::dragEnterEvent(QDragEnterEvent* AEvent) {
  CvAnswerDrag(AEvent, nullptr, [this](const QMimeData* AData, Qt::DropActions AActions) { return CanDrop(AData, AActions); });
}

void TCvCustomPalette::dragMoveEvent(QDragMoveEvent* AEvent) {
  CvAnswerDrag(AEvent, nullptr, [this](const QMimeData* AData, Qt::DropActions AActions) { return CanDrop(AData, AActions); });
}

void TCvCustomPalette::dropEvent(QDropEvent* AEvent) {
  CvAnswerDrop(AEvent, this, [this](const QMimeData* AData, Qt::DropActions AActions) {
    // The drop is checked again before the file is read.
    if (!CanDrop(AData, AActions)) return false;
    LoadDroppedFile(AData);
    return true;
  });
}

// ---------------------------------------------------------------------------
// TCustomForm

TCustomForm::TCustomForm(HWND AWnd, const TCvPalette* APalette, int32_t AColumns) : TvelShellUIForm(AWnd, AWnd) {
  setWindowTitle(QStringLiteral("Custom palette"));
  SetSizeable(false);
  setWindowFlag(Qt::Dialog);
  setBackgroundRole(QPalette::Base);
  setAutoFillBackground(true);

  const int32_t count = APalette ? APalette->GetCount() : 0;
  // No column count given: the grid is made near square. 200 entries give round(14.14) = 14, too
  // small as 196 < 200, so 15; an empty palette gives 1.
  if (AColumns <= 0) {
    AColumns = CvRound(std::sqrt(double(count)));
    if (AColumns * AColumns < count) ++AColumns;
    AColumns = std::max(AColumns, 1);
  }

  FPaletteLabel = new TLabel(this);
  FPaletteLabel->SetCaption(QStringLiteral("Palette:"));
  FGrid = new TCvCustomPalette(this);
  FGrid->SetColumns(AColumns);
  // Rows are rounded up: 200 entries in 15 columns need 14 rows.
  FGrid->SetRows((count + AColumns - 1) / AColumns);
  FGrid->SetPalette(APalette);
  FPaletteLabel->SetFocusControl(FGrid);
  FColorLabel = new TLabel(this);
  FColorLabel->SetAutoSize(false);
  FColorLabel->SetAlignment(TAlignment::taCenter);
  FColorLabel->SetShowAccelChar(false);
  FLoadButton = new QPushButton(QStringLiteral("&Load..."), this);
  FSaveButton = new QPushButton(QStringLiteral("&Save..."), this);
  FResetButton = new QPushButton(QStringLiteral("&Reset"), this);
  // None of them becomes the default button when it takes focus.
  for (QPushButton* button : {FLoadButton, FSaveButton, FResetButton}) button->setAutoDefault(false);

  FGrid->SetOnHotColor([this](TCvCustomPalette*, bool AHasColor, const TCvColor& AColor) { HotColor(AHasColor, AColor); });
  FGrid->SetOnChange([this](TCvCustomPalette*) { UpdateButtons(); });
  QObject::connect(FLoadButton, &QPushButton::clicked, this, [this] { ShellGuardedCall(this, [this] { LoadClick(); }); });
  QObject::connect(FSaveButton, &QPushButton::clicked, this, [this] { ShellGuardedCall(this, [this] { SaveClick(); }); });
  QObject::connect(FResetButton, &QPushButton::clicked, this,
                   [this] { ShellGuardedCall(this, [this] { ResetClick(); }); });
  UpdateButtons();
}

int TCustomForm::Execute(TCvDest* ADest) {
  // The destination sets the selection, so the buttons are refreshed after it and before the
  // dialog shows.
  FGrid->SetDest(ADest);
  UpdateButtons();
  return ShowModal();
}

void TCustomForm::UpdateButtons() {
  // Save and Reset make sense only with at least one selected entry.
  const bool any = FGrid->Selected().any();
  FSaveButton->setEnabled(any);
  FResetButton->setEnabled(any);
}

void TCustomForm::HotColor(bool AHasColor, const TCvColor& AColor) {
  if (!AHasColor) {
    FColorLabel->SetCaption(QString());
    return;
  }
  const TCvStdRGBColor c = AColor.GetStdRGB();
  // Shows the hovered colour as 8-bit channels, such as "255, 128, 0".
  FColorLabel->SetCaption(QStringLiteral("%1, %2, %3").arg(c.R).arg(c.G).arg(c.B));
}

void TCustomForm::LoadClick() {
  TvelShellFilterArray filters;
  // The combined filter comes first, then one filter per extension.
  filters.AddDescribed(QStringLiteral("*.pal;*.act;*.gpl;*.png;*.bmp;*.gif"), QStringLiteral("Palettes"));
  for (const char* extension : {"*.pal", "*.act", "*.gpl", "*.png", "*.bmp", "*.gif"})
    filters.Add(QString::fromLatin1(extension));
  QString fileName = QString::fromStdString(ReadPalettePath());
  if (!DialogService().OpenFileName(this, QString(), filters.GetQtFilter(), fileName)) return;
  // The folder is remembered before the load, so it is kept even if the file cannot be read.
  WritePalettePath(FolderOf(fileName).toStdString());
  FGrid->LoadFromFile(ToPath(fileName));
}

void TCustomForm::SaveClick() {
  TvelShellFilterArray filters;
  filters.Add(QStringLiteral("*.pal"));
  QString fileName = QString::fromStdString(ReadPalettePath());
  if (!DialogService().SaveFileName(this, QString(), filters.GetQtFilter(), fileName)) return;
  // The default extension, as the system's save dialog adds it.
  if (QFileInfo(fileName).suffix().isEmpty()) fileName += QStringLiteral(".pal");
  WritePalettePath(FolderOf(fileName).toStdString());
  const TCvPalette* shown = FGrid->Palette();
  TCvPalette256 selected;
  if (shown)
    for (int32_t i = 0; i < FGrid->CellCount(); ++i)
      if (FGrid->Selected().test(size_t(i))) selected.AddStdRGB(shown->GetStdRGB(i));
  selected.SaveToFile(ToPath(fileName));
}

void TCustomForm::ResetClick() {
  // Clear only writes the mask; the rebuild is committed here without delay.
  FGrid->Clear();
  FGrid->Commit(true);
}

void TCustomForm::UpdateSizes() {
  TvelShellUI* ui = GetUI();
  const int32_t line = ui->LinesToHeight(1);
  // Palettes over 512 cells get cells about half a line high: a 20-pixel line gives 9 instead of
  // 20.
  FGrid->SetCellSize(FGrid->CellCount() <= 512 ? line : line / 2 - 1);
  for (TLabel* label : {FPaletteLabel, FColorLabel}) label->setFont(ui->Font());
  FPaletteLabel->AutoSizeToText();
  ui->SetLineHeight(FColorLabel);
  for (QPushButton* button : {FLoadButton, FSaveButton, FResetButton}) button->setFont(ui->Font());
  ui->SizeButtonTriple(FLoadButton, FSaveButton, FResetButton);
}

void TCustomForm::ArrangeControls() {
  const TvelShellUI* ui = GetUI();
  FPaletteLabel->move(ui->MarginX(), ui->MarginY());
  FGrid->move(ui->MarginX(), FPaletteLabel->y() + FPaletteLabel->height() + ui->LabelGapY());
  FColorLabel->setGeometry(ui->MarginX(), FGrid->y() + FGrid->height() + ui->RelatedGapY(), FGrid->width(),
                           FColorLabel->height());
  const int32_t buttonLeft = FGrid->x() + FGrid->width() + ui->UnrelatedGapX();
  FLoadButton->move(buttonLeft, ui->MarginY());
  FSaveButton->move(buttonLeft, FLoadButton->y() + FLoadButton->height() + ui->RelatedGapY());
  // The reset button sits at the lower of the colour label's bottom and one unrelated gap under
  // Save, pushed down to the bottom margin when the form is taller.
  const int32_t lowest = std::max<int32_t>(FColorLabel->y() + FColorLabel->height(),
                                           FSaveButton->y() + FSaveButton->height() + ui->UnrelatedGapY() +
                                               FResetButton->height());
  FResetButton->move(buttonLeft, std::max(lowest, int32_t(height()) - ui->MarginY()) - FResetButton->height());
}

TSize TCustomForm::GetContentSize() {
  // Asked for before the first layout pass: the sizes are made here.
  UpdateSizes();
  ArrangeControls();
  const TvelShellUI* ui = GetUI();
  // The form's width ends one margin right of the button column; its height repeats the reset
  // button's lowest position plus the margin.
  const int32_t width = FLoadButton->x() + FLoadButton->width() + ui->MarginX();
  const int32_t height = std::max<int32_t>(FColorLabel->y() + FColorLabel->height(),
                                           FSaveButton->y() + FSaveButton->height() + ui->UnrelatedGapY() +
                                               FResetButton->height()) +
                         ui->MarginY();
  return MakeSize(width, height);
}

void TCustomForm::keyPressEvent(QKeyEvent* AEvent) {
  // Plain Escape sets modal result 1; any other key goes to the base form.
  if (AEvent->key() == Qt::Key_Escape && AEvent->modifiers() == Qt::NoModifier) {
    SetModalResult(1);
    return;
  }
  TvelShellUIForm::keyPressEvent(AEvent);
}

// ---------------------------------------------------------------------------

void RegisterCustomPaletteDialog() {
  // Palette editing opens this dialog over the panel's window with the given palette and column
  // count, bound to the panel's destination; the modal result is not used.
  TCvDestEngineUIEx::EditPaletteHook = [](TCvDestEngineUIEx& APanel, TCvPalette256& APalette, int32_t AColumns) {
    auto form = ShellCreateForm<TCustomForm>(APanel.window(), &APalette, AColumns);
    form->Execute(APanel.Dest());
  };
}
