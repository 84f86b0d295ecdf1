/*
 * A label that paints its own caption. Setters store a property and repaint; caption, word-wrap
 * and auto-size changes also resize through AutoSizeToText. paintEvent and AutoSizeToText both go
 * through DrawCaption, which adds prefix and ellipsis flags and passes the text to the renderer
 * picked by ChooseTextRenderer. Each caption or accelerator change rebuilds a window-wide shortcut
 * from the caption's mnemonic, and that shortcut moves the focus to FFocusControl.
 */
#include "shell/velShellLabel.h"

#include <QEvent>
#include <QPainter>
#include <QShortcut>
#include <QStyle>

namespace {

// Each table is indexed by a field. WordWrapFlags is indexed by FWordWrap as a bool, and
// AlignmentFlags and EllipsisFlags by the declared order of TAlignment and TEllipsisPosition, so
// reordering either enum changes the flags chosen.
constexpr uint32_t WordWrapFlags[2] = {0, DT_WORDBREAK};
constexpr uint32_t AlignmentFlags[3] = {DT_LEFT, DT_RIGHT, DT_CENTER};
constexpr uint32_t EllipsisFlags[4] = {0, DT_PATH_ELLIPSIS, DT_END_ELLIPSIS, DT_WORD_ELLIPSIS};

// The bit that styled drawing turns into composited text; plain drawing
// ignores it.
constexpr uint32_t DT_COMPOSITED = 0x800000;

}  // namespace

TLabel::TLabel(QWidget* AParent) : QWidget(AParent) {
  resize(65, 17);
  // Transparent over a visual style, opaque without one.
  FTransparent = UxUseThemes();
  // When the style does not underline shortcuts, DrawCaption hides prefixes instead of drawing "&"
  // literally.
  FShowPrefix = style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, this) != 0;
  ChooseTextRenderer();
}

void TLabel::ChooseTextRenderer() {
  FDrawTextProc = UxUseThemes() ? &TLabel::DrawStyledText : &TLabel::DrawPlainText;
}

void TLabel::DrawPlainText(QPainter* APainter, const QString& AText, TRect& ARect, uint32_t AFlags) {
  ShellDrawText(APainter, font(), AText, ARect, AFlags & ~DT_COMPOSITED);
}

void TLabel::DrawStyledText(QPainter* APainter, const QString& AText, TRect& ARect, uint32_t AFlags) {
  // The style draws the text in the label's colour; a glow has no
  // counterpart in the Qt styles.
  ShellDrawText(APainter, font(), AText, ARect, AFlags & ~DT_COMPOSITED);
}

void TLabel::SetCaption(const QString& AValue) {
  if (FCaption == AValue) return;
  FCaption = AValue;
  // The shortcut is rebuilt because its key comes from the caption's mnemonic.
  UpdateShortcut();
  update();
  AutoSizeToText();
}

void TLabel::SetAlignment(TAlignment AValue) {
  if (FAlignment == AValue) return;
  FAlignment = AValue;
  update();
}

void TLabel::SetLayout(TTextLayout AValue) {
  if (FLayout == AValue) return;
  FLayout = AValue;
  update();
}

void TLabel::SetGlowSize(int32_t AValue) {
  if (FGlowSize == AValue) return;
  FGlowSize = AValue;
  update();
}

void TLabel::SetShowAccelChar(bool AValue) {
  if (FShowAccelChar == AValue) return;
  FShowAccelChar = AValue;
  UpdateShortcut();
  update();
}

void TLabel::SetWordWrap(bool AValue) {
  if (FWordWrap == AValue) return;
  FWordWrap = AValue;
  AutoSizeToText();
  update();
}

void TLabel::SetAutoSize(bool AValue) {
  if (FAutoSize == AValue) return;
  // An ellipsis and self-sizing exclude each other.
  FAutoSize = AValue;
  FEllipsisPosition = TEllipsisPosition::epNone;
  AutoSizeToText();
}

void TLabel::SetEllipsisPosition(TEllipsisPosition AValue) {
  if (FEllipsisPosition == AValue) return;
  FEllipsisPosition = AValue;
  // Choosing any ellipsis, even epNone, switches self-sizing off.
  FAutoSize = false;
  update();
}

void TLabel::SetTransparent(bool AValue) {
  if (FTransparent != AValue) {
    FTransparent = AValue;
    update();
  }
  // This is recorded even when the value is unchanged, so it marks an explicit choice over the
  // constructor's theme-based default.
  FTransparentSet = true;
}

void TLabel::DrawCaption(QPainter* APainter, TRect& ARect, uint32_t AFlags) {
  QString text = GetLabelText();
  // A blank is added when measuring an empty caption, and also for a caption that is only "&"
  // while accelerators are shown.
  if (((AFlags & DT_CALCRECT) && text.isEmpty()) || (FShowAccelChar && text == QLatin1String("&")))
    text += u' ';  // an empty label measures one line high
  if (text.isEmpty()) return;
  // Without accelerators "&" is drawn literally. With accelerators but a style that hides
  // underlines, the prefix is still processed but its underline is hidden.
  if (!FShowAccelChar)
    AFlags |= DT_NOPREFIX;
  else if (!FShowPrefix)
    AFlags |= DT_HIDEPREFIX;
  if (FEllipsisPosition != TEllipsisPosition::epNone && !FAutoSize) {
    QString shown = text;
    AFlags &= ~DT_EXPANDTABS;
    AFlags |= EllipsisFlags[int(FEllipsisPosition)];
    // Only end and word ellipses on wrapped text are shortened here. Other cases leave shown equal
    // to text and rely on the ellipsis flag at drawing time.
    if (FWordWrap && (FEllipsisPosition == TEllipsisPosition::epEndEllipsis ||
                      FEllipsisPosition == TEllipsisPosition::epWordEllipsis)) {
      // Drop the last word (or, without blanks, the last character) until
      // the text with "..." fits the label's height.
      const int32_t dots = ShellTextExtent(font(), QStringLiteral("...")).cx;
      const int32_t fontHeight = font().pixelSize() > 0 ? -font().pixelSize() : 0;
      // Example: "one two three" that is too tall gives cut 7 and tries "one two...". If that is
      // still too tall, cut 3 tries "one...", then "on...". The loop stops once the measured
      // height fits or nothing is left.
      while (true) {
        TRect measure = ARect;
        measure.Right -= dots;
        (this->*FDrawTextProc)(nullptr, shown, measure, AFlags | DT_CALCRECT);
        if (!(measure.Height() > height() && measure.Height() > fontHeight)) break;
        qsizetype cut = std::max(text.lastIndexOf(u' '), text.lastIndexOf(u'\t'));
        if (cut < 0) cut = text.size() - 1;
        // Steps back before a high surrogate, so a surrogate pair is never split.
        if (cut > 0 && text[cut - 1].isHighSurrogate()) --cut;
        text = text.left(cut);
        shown = text + QStringLiteral("...");
        if (text.isEmpty()) break;
      }
    }
    // When everything was cut away, text stays empty; otherwise the shortened text is what gets
    // drawn.
    if (!text.isEmpty()) text = shown;
  }
  if (AFlags & DT_CALCRECT) {
    (this->*FDrawTextProc)(APainter, text, ARect, AFlags);
    return;
  }
  // With a visual style, disabled text also takes this single-pass branch.
  if (isEnabled() || UxUseThemes()) {
    if (APainter) APainter->setPen(palette().color(QPalette::WindowText));
    (this->*FDrawTextProc)(APainter, text, ARect, AFlags);
  } else {
    // The engraved look: highlight one pixel down and right, then shadow.
    ARect.Offset(1, 1);
    if (APainter) APainter->setPen(palette().color(QPalette::Light));
    (this->*FDrawTextProc)(APainter, text, ARect, AFlags);
    ARect.Offset(-1, -1);
    if (APainter) APainter->setPen(palette().color(QPalette::Dark));
    (this->*FDrawTextProc)(APainter, text, ARect, AFlags);
  }
}

void TLabel::AutoSizeToText() {
  if (!FAutoSize) return;
  // The measure starts from the client rectangle at the origin, so the resulting Right and Bottom
  // become the new width and height.
  TRect rect = RectFromQRect(this->rect());
  DrawCaption(nullptr, rect, WordWrapFlags[FWordWrap] | DT_CALCRECT | DT_EXPANDTABS | DT_COMPOSITED);
  int32_t x = this->x();
  TAlignment alignment = FAlignment;
  if (layoutDirection() == Qt::RightToLeft && alignment != TAlignment::taCenter)
    alignment = alignment == TAlignment::taLeftJustify ? TAlignment::taRightJustify : TAlignment::taLeftJustify;
  // In right-to-left layout, left and right alignment swap first. Example: width 100, measured
  // width 60, right alignment: x grows by 40, so the right edge stays put.
  if (alignment == TAlignment::taRightJustify) x += width() - rect.Right;  // the right edge stays
  setGeometry(x, this->y(), rect.Right, rect.Bottom);
}

void TLabel::paintEvent(QPaintEvent*) {
  ShellGuardedCall(this, [this] {
    QPainter painter(this);
    TRect rect = RectFromQRect(this->rect());
    if (!FTransparent) painter.fillRect(this->rect(), palette().color(backgroundRole()));
    const uint32_t flags = DT_EXPANDTABS | WordWrapFlags[FWordWrap] | AlignmentFlags[int(FAlignment)];
    // For tlCenter and tlBottom the caption is measured first and the rectangle moved down. Height
    // 40 with a measured bottom of 16 gives a shift of 12 when centred, or 24 at the bottom.
    if (FLayout != TTextLayout::tlTop) {
      TRect measured = rect;
      DrawCaption(&painter, measured, flags | DT_CALCRECT);
      const int32_t shift = FLayout == TTextLayout::tlBottom ? height() - measured.Bottom
                                                             : (height() - measured.Bottom) / 2;
      rect.Offset(0, shift);
    }
    DrawCaption(&painter, rect, flags);
  });
}

void TLabel::changeEvent(QEvent* AEvent) {
  QWidget::changeEvent(AEvent);
  switch (AEvent->type()) {
    case QEvent::FontChange: AutoSizeToText(); break;
    case QEvent::EnabledChange: update(); break;
    // A style change can turn visual styles on or off, so the renderer is chosen again.
    case QEvent::StyleChange:
      ChooseTextRenderer();
      update();
      break;
    default: break;
  }
}

void TLabel::UpdateShortcut() {
  // The old shortcut is always deleted first. A new one exists only while accelerators are shown
  // and the caption has a mnemonic.
  delete std::exchange(FShortcut, nullptr);
  if (!FShowAccelChar) return;
  const QKeySequence key = QKeySequence::mnemonic(FCaption);
  if (key.isEmpty()) return;
  FShortcut = new QShortcut(key, this);
  FShortcut->setContext(Qt::WindowShortcut);
  QObject::connect(FShortcut, &QShortcut::activated, this, [this] { AccelPressed(); });
}

void TLabel::AccelPressed() {
  // FFocusControl is a QPointer, so a destroyed target reads as null. The target must also be
  // enabled, visible and able to take focus.
  if (!FFocusControl || !isEnabled() || !FShowAccelChar) return;
  if (FFocusControl->isEnabled() && FFocusControl->isVisible() && FFocusControl->focusPolicy() != Qt::NoFocus)
    FFocusControl->setFocus(Qt::ShortcutFocusReason);
}
