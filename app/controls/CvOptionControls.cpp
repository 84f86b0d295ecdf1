/*
 * Implements the option-panel controls: a label that draws rules beside its caption, an edit that
 * delays its change reports, a clamped number edit built on it, combo boxes that switch related
 * controls on and off, and a slider paired with a number edit. A typed change flows from
 * textChanged to Change, which compares against the last reported text or value. MarkPending then
 * restarts the timer, and on timeout or focus-out FireChange calls OnChange once.
 * TCvIntEdit::SetValue writes text under FSuppress, so program-set text never counts as a change.
 * The track bar and its edit drive each other, and two flags stop the echo from coming back.
 */
#include "app/controls/CvOptionControls.h"

#include "shell/velShellForm.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <limits>

// ---------------------------------------------------------------------------
// TCvSeparator

TCvSeparator::TCvSeparator(QWidget* AParent) : TLabel(AParent) { SetAlignment(TAlignment::taCenter); }

// The caption is measured with DT_CALCRECT at the current width, and FTextWidth is stored so
// paintEvent can leave a gap for the text.
void TCvSeparator::AutoSizeToText() {
  if (!AutoSize()) return;
  // Keeps left, top and width; the height and the rules' gap come from the caption.
  TRect rect{0, 0, width(), 0};
  DrawCaption(nullptr, rect, DT_CALCRECT);
  FTextWidth = rect.Width();
  resize(width(), rect.Height());
}

void TCvSeparator::paintEvent(QPaintEvent* AEvent) {
  TLabel::paintEvent(AEvent);
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  const int y = height() / 2;
  // Each rule stops 5 px short of the centred caption. Example: width 200 and text 60 give left =
  // 70 - 5 = 65, and the right rule starts at 65 + 70 = 135, which is 5 px past the text's end at
  // 130.
  const int left = (width() - FTextWidth) / 2 - 5;
  painter.drawLine(-1, y, left, y);
  painter.drawLine(left + FTextWidth + 10, y, width(), y);
}

// ---------------------------------------------------------------------------
// TCvEdit

namespace {
// Only the TCvEdit constructor reads this, so a new default changes no edit that already exists.
int GChangeDelay = 2000;

// A blank is every character up to the space.
bool IsBlank(QChar AChar) { return AChar.unicode() <= 32; }

// Trailing blanks are always cut, and leading ones only when ALeading is true. Example: " ab \t"
// gives " ab" without ALeading and "ab" with it.
QString TrimBlanks(const QString& AText, bool ALeading) {
  qsizetype first = 0;
  qsizetype last = AText.size();
  while (last > 0 && IsBlank(AText[last - 1])) --last;
  if (ALeading)
    while (first < last && IsBlank(AText[first])) ++first;
  return AText.mid(first, last - first);
}
}  // namespace

int TCvEdit::DefaultChangeDelay() { return GChangeDelay; }
void TCvEdit::SetDefaultChangeDelay(int AMilliseconds) { GChangeDelay = AMilliseconds; }

TCvEdit::TCvEdit(QWidget* AParent) : TvelShellEdit(AParent) {
  FTimer.setInterval(GChangeDelay);
  // The timer's timeout reports the pending change, and every text change, typed or set, goes
  // through Change.
  QObject::connect(&FTimer, &QTimer::timeout, this, [this] { ShellGuardedCall(this, [this] { FireChange(); }); });
  QObject::connect(this, &QLineEdit::textChanged, this, [this] { ShellGuardedCall(this, [this] { Change(); }); });
}

// Leading blanks stay only when FKeepLeadingBlanks is set.
QString TCvEdit::GetTrimmedText() const { return TrimBlanks(text(), !FKeepLeadingBlanks); }

void TCvEdit::SetTrimmedText(const QString& AText) { setText(TrimBlanks(AText, !FKeepLeadingBlanks)); }

// Stopping before starting restarts the interval, so the report comes one full delay after the
// last keystroke, not after the first one.
void TCvEdit::MarkPending() {
  FPending = true;
  FTimer.stop();
  FTimer.start();
}

void TCvEdit::Change() {
  if (FSuppress) return;
  // Leading blanks are cut again for the comparison even when they are kept, so typing only
  // leading spaces never counts as a change.
  const QString trimmed = TrimBlanks(GetTrimmedText(), true);
  if (trimmed == FLastText) return;
  FLastText = trimmed;
  MarkPending();
}

void TCvEdit::FireChange() {
  // FPending guards the callback, so a timeout that follows a focus-out report, or the reverse,
  // fires nothing twice.
  FTimer.stop();
  if (!FPending) return;
  FPending = false;
  if (OnChange) OnChange();
}

void TCvEdit::DoExit() { FireChange(); }

void TCvEdit::focusOutEvent(QFocusEvent* AEvent) {
  ShellGuardedCall(this, [this] { DoExit(); });
  TvelShellEdit::focusOutEvent(AEvent);
}

// ---------------------------------------------------------------------------
// TCvIntEdit

TCvIntEdit::TCvIntEdit(QWidget* AParent, int32_t AMin, int32_t AMax)
    : TCvEdit(AParent), FMinValue(AMin), FMaxValue(AMax) {}

// Max is applied last, so it wins if the range is inverted: with min 10, max 5 and value 7, the
// value becomes 10 and then 5.
void TCvIntEdit::Clamp(int32_t& AValue) const {
  if (AValue < FMinValue) AValue = FMinValue;
  if (AValue > FMaxValue) AValue = FMaxValue;
}

// Empty or unparsable text falls back to FDefaultValue, and the result is always clamped. Example:
// range 0..100 and default 50 turn "abc" into 50 and "250" into 100.
int32_t TCvIntEdit::GetValue() const {
  const QString text = GetTrimmedText();
  int32_t value = FDefaultValue;
  if (!text.isEmpty()) {
    bool ok = false;
    const int parsed = text.toInt(&ok, 10);
    if (ok) value = parsed;
  }
  Clamp(value);
  return value;
}

// StopTimer leaves FPending alone, so a change typed earlier is still reported on exit. The old
// FSuppress value is restored rather than cleared, so nested suppression holds. Values not above
// FEmptyBelow show as an empty field.
void TCvIntEdit::SetValue(int32_t AValue) {
  StopTimer();
  const bool suppressed = FSuppress;
  FSuppress = true;
  setText(AValue > FEmptyBelow ? QString::number(AValue) : QString());
  FSuppress = suppressed;
  // FLastValue is read back from the field, so a value hidden as empty is stored as the default
  // after clamping.
  FLastValue = GetValue();
}

// Values are compared, not texts, so "05" after "5" is no change.
void TCvIntEdit::Change() {
  if (FSuppress) return;
  const int32_t value = GetValue();
  if (value == FLastValue) return;
  FLastValue = value;
  MarkPending();
}

// The text is rewritten first as the clamped value ("250" shows as "100"), and then the pending
// change is reported.
void TCvIntEdit::DoExit() {
  SetValue(GetValue());
  TCvEdit::DoExit();
}

// ---------------------------------------------------------------------------
// Related controls of combo boxes

void TCvRelatedControls::AddRelated(int AItemIndex, QWidget* AControl, bool AInverted) {
  // The list is made on the first add, and Count stays 0 until then.
  if (!FItems) FItems = std::make_unique<std::vector<std::unique_ptr<TCvComboBoxRelatedInfo>>>();
  auto info = std::make_unique<TCvComboBoxRelatedInfo>();
  info->ComboBox = FComboBox;
  info->ItemIndex = AItemIndex;
  info->Control = AControl;
  info->Inverted = AInverted;
  FItems->push_back(std::move(info));
  if (AControl)
    QObject::connect(AControl, &QObject::destroyed, FComboBox, [this, AControl] { Remove(AControl); });
  // A new related control takes its enabled state from the current selection at once.
  UpdateRelated(*FItems->back());
}

void TCvRelatedControls::Remove(QWidget* AControl) {
  if (!FItems) return;
  std::erase_if(*FItems, [AControl](const auto& AInfo) { return AInfo->Control.isNull() || AInfo->Control == AControl; });
}

void TCvRelatedControls::UpdateRelated(const TCvComboBoxRelatedInfo& AInfo) const {
  if (!AInfo.Control) return;
  const bool selected = FComboBox->currentIndex() == AInfo.ItemIndex;
  // Example: with ItemIndex 2 and the current index 2, the control is enabled; with Inverted set,
  // it is disabled.
  AInfo.Control->setEnabled(AInfo.Inverted ? !selected : selected);
}

void TCvRelatedControls::UpdateAll() const {
  if (!FItems) return;
  for (const auto& info : *FItems) UpdateRelated(*info);
}

// ---------------------------------------------------------------------------
// TCvComboBox, TCvComboBoxEx

TCvComboBox::TCvComboBox(QWidget* AParent) : TvelShellComboBox(AParent) {
  // Only the user's choice is a change; a selection set by program is not.
  QObject::connect(this, &QComboBox::activated, this, [this] { ShellGuardedCall(this, [this] { Change(); }); });
}

void TCvComboBox::AddRelated(int AItemIndex, QWidget* AControl, bool AInverted) {
  FRelated.AddRelated(AItemIndex, AControl, AInverted);
}

// OnChange runs before the related controls are updated, so a handler still sees their old enabled
// states.
void TCvComboBox::Change() {
  if (OnChange) OnChange();
  FRelated.UpdateAll();
}

TCvComboBoxEx::TCvComboBoxEx(QWidget* AParent) : TvelShellComboBoxEx(AParent) {
  QObject::connect(this, &QComboBox::activated, this, [this] { ShellGuardedCall(this, [this] { Change(); }); });
}

void TCvComboBoxEx::AddRelated(int AItemIndex, QWidget* AControl, bool AInverted) {
  FRelated.AddRelated(AItemIndex, AControl, AInverted);
}

void TCvComboBoxEx::Change() {
  if (OnChange) OnChange();
  FRelated.UpdateAll();
}

// ---------------------------------------------------------------------------
// TCvPixelAspectRatioComboBox

void TCvPixelAspectRatioComboBox::AddAspect(TCvPixelAspect AAspect) {
  addItem(QString::fromUtf8(PixelAspectCaption(AAspect)), int(AAspect));
}

TCvPixelAspect TCvPixelAspectRatioComboBox::GetAspect() const {
  const QVariant data = currentData();
  // With no current item the data is invalid, and an internal error is raised.
  if (!data.isValid()) RaiseInternalError();
  return TCvPixelAspect(data.toInt());
}

// findData returns -1 for an unlisted aspect, and setCurrentIndex(-1) clears the selection.
void TCvPixelAspectRatioComboBox::SetAspect(TCvPixelAspect AAspect) { setCurrentIndex(findData(int(AAspect))); }

// ---------------------------------------------------------------------------
// TCvTrackBar

TCvTrackBar::TCvTrackBar(QWidget* AParent, int32_t ADefault) : QSlider(Qt::Horizontal, AParent) {
  setPageStep(1);
  setTickPosition(QSlider::NoTicks);
  // The edit is parented to the bar's parent, not the bar, so it can sit beside it. It takes the
  // slider's current range.
  FEdit = new TCvIntEdit(AParent, minimum(), maximum());
  FEdit->SetDefaultValue(ADefault);
  // The threshold min - 1 lets every in-range value show as a number.
  FEdit->SetEmptyBelow(minimum() - 1);
  FEdit->OnChange = [this] { EditChange(); };
  FEdit->SetValue(value());
  QObject::connect(this, &QSlider::valueChanged, this, [this](int AValue) { PositionChanged(AValue); });
  QObject::connect(this, &QSlider::rangeChanged, this, [this](int AMin, int AMax) { RangeChanged(AMin, AMax); });
}

// The edit's parent is not the bar, so it is deleted here. If it was already freed, data() is null
// and the delete does nothing.
TCvTrackBar::~TCvTrackBar() { delete FEdit.data(); }

// Keeps the edit's clamping range and empty threshold in step with the slider's range.
void TCvTrackBar::RangeChanged(int AMin, int AMax) {
  if (!FEdit) return;
  FEdit->SetMinValue(AMin);
  FEdit->SetEmptyBelow(AMin - 1);
  FEdit->SetMaxValue(AMax);
}

void TCvTrackBar::PositionChanged(int AValue) {
  // FUpdatingBar is set while the edit moves the slider, so the slider's valueChanged does not
  // rewrite the text being typed.
  if (!FEdit || FUpdatingBar) return;
  FUpdatingEdit = true;
  FEdit->SetValue(AValue);
  FUpdatingEdit = false;
}

void TCvTrackBar::EditChange() {
  if (FUpdatingEdit || !FEdit) return;
  FUpdatingBar = true;
  // The guard clears FUpdatingBar even if setValue throws.
  struct TReset {
    bool& Flag;
    ~TReset() { Flag = false; }
  } reset{FUpdatingBar};
  setValue(FEdit->GetValue());
}

void TCvTrackBar::ArrangeEdit() {
  if (!FEdit) return;
  // Places the edit FGap to the right of the bar and centres it vertically. Example: a bar at
  // (10,20), width 100, height 24, gap 6 and edit height 20 puts the edit at (116,22).
  FEdit->move(x() + width() + FGap, y() + height() / 2 - FEdit->height() / 2);
}

void TCvTrackBar::UpdateMetrics(const TvelShellUI& AUI) {
  // The bar is one text line plus 3 px high, and the edit is five characters wide.
  resize(width(), AUI.LinesToHeight(1) + 3);
  if (FEdit) {
    AUI.SizeEdit(FEdit);
    FEdit->resize(AUI.CharsToWidth(5), FEdit->height());
  }
  FGap = AUI.RelatedGapX();
  ArrangeEdit();
}

void TCvTrackBar::changeEvent(QEvent* AEvent) {
  QSlider::changeEvent(AEvent);
  if (!FEdit) return;
  if (AEvent->type() == QEvent::EnabledChange) {
    FEdit->setEnabled(isEnabled());
  } else if (AEvent->type() == QEvent::ParentChange) {
    // A widget given a new parent becomes hidden in Qt, so the edit follows the bar to its new
    // parent and is shown again only when one exists.
    FEdit->setParent(parentWidget());
    ArrangeEdit();
    if (parentWidget()) FEdit->show();
  }
}

void TCvTrackBar::moveEvent(QMoveEvent* AEvent) {
  QSlider::moveEvent(AEvent);
  ArrangeEdit();
}

void TCvTrackBar::resizeEvent(QResizeEvent* AEvent) {
  QSlider::resizeEvent(AEvent);
  ArrangeEdit();
}

// ---------------------------------------------------------------------------
// TCvDestLink

bool TCvDestLink::Link(TCvDest* ADest) {
  // Relinking to the same destination does nothing and returns false. Otherwise the control leaves
  // the old destination's clients before joining the new one.
  TCvDest* old = FDest.Get();
  if (ADest == old) return false;
  if (old) old->RemoveClient(FControl);
  FDest.Set(ADest, nullptr);
  if (ADest) ADest->AddClient(FControl);
  return true;
}
