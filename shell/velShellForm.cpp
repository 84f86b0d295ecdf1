/*
 * Measures and draws text the way the system text-drawing call does, derives layout metrics in
 * dialog units from a window's message font, and provides the base form with its modal loop. Every
 * size goes through ShellTextExtent, whose measure a hook can replace; ShellDrawText splits,
 * wraps, shortens and underlines lines with it. TvelShellUI holds the DPI and the font, and each
 * font change re-measures the base units and recomputes the thirteen spacing metrics, which
 * Compact can shrink step by step. A form makes its UI object lazily through GetUIClass.
 * AfterConstruction must run once the form is built, so that the window, themes, DPI and font are
 * in place before IsUIReady lets resize and style events rearrange the controls.
 */
#include "shell/velShellForm.h"

#include "core/CvRound.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

// ---------------------------------------------------------------------------
// Text measuring and drawing

namespace {

// The default measure: the width is the horizontal advance and the height the font's line height,
// so empty text still has a nonzero height.
SIZE FontMetricsExtent(const QFont& AFont, const QString& AText) {
  const QFontMetrics metrics(AFont);
  return SIZE{metrics.horizontalAdvance(AText), metrics.height()};
}

// Null selects FontMetricsExtent; only SetShellTextMeasure changes it.
TShellTextMeasure GTextMeasure = nullptr;

// One output line of ShellDrawText; Width and Height are filled only after shortening.
struct TTextLine {
  QString Text;
  qsizetype Start = 0;  // offset in the prefix-free text (for the accelerator)
  int32_t Width = 0;
  int32_t Height = 0;
};

// Tab stops fall every 8 columns, and a line break resets the column. Example: "ab\tc" becomes
// "ab", six blanks up to column 8, then "c".
QString ExpandTabs(const QString& AText) {
  QString result;
  int column = 0;
  for (QChar c : AText) {
    if (c == u'\t') {
      // do-while, so a tab that starts at column 8 still advances a full 8 blanks, to column 16.
      do {
        result += u' ';
        ++column;
      } while (column % 8);
    } else {
      result += c;
      column = (c == u'\n' || c == u'\r') ? 0 : column + 1;
    }
  }
  return result;
}

// Removes the accelerator marks: "&x" gives x (remembered), "&&" gives "&".
QString StripPrefix(const QString& AText, qsizetype& AAccel) {
  QString result;
  // Only the last single "&" counts, and its index is taken in the result. Example: "Save &As"
  // gives "Save As" with AAccel 5; "A&&B" gives "A&B" with AAccel -1.
  AAccel = -1;
  for (qsizetype i = 0; i < AText.size(); ++i) {
    // A trailing "&" has no following character, so the else branch drops it.
    if (AText[i] == u'&' && i + 1 < AText.size()) {
      ++i;
      if (AText[i] != u'&') AAccel = result.size();
    } else if (AText[i] == u'&') {
      continue;
    }
    result += AText[i];
  }
  return result;
}

// Returns the text unchanged when it fits. Otherwise it chops characters off the end of the head
// until head plus "..." (plus the tail for paths) fits; when nothing fits, "..." alone is returned
// even if it is wider than AWidth.
QString Shorten(const QFont& AFont, const QString& AText, int32_t AWidth, bool APath) {
  const QString dots = QStringLiteral("...");
  if (ShellTextExtent(AFont, AText).cx <= AWidth) return AText;
  if (APath) {
    // Keep the last part after a separator and shorten in front of it.
    const qsizetype slash = std::max(AText.lastIndexOf(u'\\'), AText.lastIndexOf(u'/'));
    // A separator at index 0 leaves no head to shorten, so the end ellipsis is used instead.
    if (slash > 0) {
      const QString tail = AText.mid(slash);
      QString head = AText.left(slash);
      while (!head.isEmpty() && ShellTextExtent(AFont, head + dots + tail).cx > AWidth) head.chop(1);
      // An emptied head means even the tail alone is too wide; the whole text then gets the end
      // ellipsis.
      if (!head.isEmpty()) return head + dots + tail;
    }
  }
  QString head = AText;
  while (!head.isEmpty() && ShellTextExtent(AFont, head + dots).cx > AWidth) head.chop(1);
  return head + dots;
}

}  // namespace

SIZE ShellTextExtent(const QFont& AFont, const QString& AText) {
  return GTextMeasure ? GTextMeasure(AFont, AText) : FontMetricsExtent(AFont, AText);
}

void SetShellTextMeasure(TShellTextMeasure AMeasure) { GTextMeasure = AMeasure; }

// Order of steps: expand tabs, strip prefixes, split paragraphs, wrap, shorten, measure, then
// either report the bounds or draw.
void ShellDrawText(QPainter* APainter, const QFont& AFont, const QString& AText, TRect& ARect, uint32_t AFlags) {
  QString text = (AFlags & DT_EXPANDTABS) ? ExpandTabs(AText) : AText;
  qsizetype accel = -1;
  if (!(AFlags & DT_NOPREFIX)) text = StripPrefix(text, accel);
  const int32_t width = ARect.Width();
  // DT_END_ELLIPSIS and DT_WORD_ELLIPSIS are handled alike; only DT_PATH_ELLIPSIS changes how
  // Shorten works.
  const bool ellipsis = AFlags & (DT_PATH_ELLIPSIS | DT_END_ELLIPSIS | DT_WORD_ELLIPSIS);

  // Paragraphs, then words.
  std::vector<TTextLine> lines;
  QStringList paragraphs;
  // A single line keeps any line breaks as characters within that line.
  if (AFlags & DT_SINGLELINE) {
    paragraphs << text;
  } else {
    QString normal = text;
    // CRLF and a lone CR both become LF, so each break splits once.
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    paragraphs = normal.split(u'\n');
  }
  // Start of the current paragraph in the prefix-free text, used to find which line holds the
  // accelerator.
  qsizetype offset = 0;
  for (const QString& paragraph : paragraphs) {
    if (!(AFlags & DT_WORDBREAK) || (AFlags & DT_SINGLELINE)) {
      lines.push_back(TTextLine{paragraph, offset});
    } else {
      // Example: the width fits "one two" but not "one two three". best starts at 3, then "one
      // two" fits so best becomes 7; "one two three" is too wide, so the line is "one two" and the
      // next one starts at "three".
      qsizetype start = 0;
      while (true) {
        // The longest run of whole words from start that fits.
        qsizetype end = paragraph.indexOf(u' ', start);
        if (end < 0) end = paragraph.size();
        // best starts at the end of the first word, so a word wider than the rectangle still makes
        // a line of its own instead of looping.
        qsizetype best = end;
        while (end < paragraph.size()) {
          qsizetype next = paragraph.indexOf(u' ', end + 1);
          if (next < 0) next = paragraph.size();
          if (ShellTextExtent(AFont, paragraph.mid(start, next - start)).cx > width) break;
          best = end = next;
        }
        lines.push_back(TTextLine{paragraph.mid(start, best - start), offset + start});
        start = best;
        while (start < paragraph.size() && paragraph[start] == u' ') ++start;
        if (start >= paragraph.size()) break;
      }
    }
    // +1 for the break character that split removed.
    offset += paragraph.size() + 1;
  }
  int32_t textWidth = 0;
  int32_t textHeight = 0;
  for (TTextLine& line : lines) {
    // Shortening runs per line after wrapping, so the accelerator is underlined at its position in
    // the shortened text.
    if (ellipsis) line.Text = Shorten(AFont, line.Text, width, AFlags & DT_PATH_ELLIPSIS);
    const SIZE extent = ShellTextExtent(AFont, line.Text);
    line.Width = extent.cx;
    line.Height = extent.cy;
    textWidth = std::max(textWidth, line.Width);
    textHeight += line.Height;
  }
  // Only Right and Bottom move; Left and Top stay as given.
  if (AFlags & DT_CALCRECT) {
    ARect.Right = ARect.Left + textWidth;
    ARect.Bottom = ARect.Top + textHeight;
    return;
  }
  if (!APainter) return;
  int32_t y = ARect.Top;
  // Vertical alignment applies to single-line text only; multi-line text always starts at the top.
  if (AFlags & DT_SINGLELINE) {
    if (AFlags & DT_VCENTER) y = ARect.Top + (ARect.Height() - textHeight) / 2;
    else if (AFlags & DT_BOTTOM) y = ARect.Bottom - textHeight;
  }
  APainter->save();
  APainter->setFont(AFont);
  const QFontMetrics metrics(AFont);
  for (const TTextLine& line : lines) {
    int32_t x = ARect.Left;
    // DT_RIGHT wins when DT_CENTER is also set.
    if (AFlags & DT_RIGHT) x = ARect.Right - line.Width;
    else if (AFlags & DT_CENTER) x = ARect.Left + (width - line.Width) / 2;
    // drawText takes a baseline point, hence the ascent added to the line top.
    APainter->drawText(QPoint(x, y + metrics.ascent()), line.Text);
    // The underline spans the accelerator character, found as the difference between the extents
    // of the prefixes before and after it.
    if (accel >= line.Start && accel < line.Start + line.Text.size() && !(AFlags & DT_HIDEPREFIX)) {
      const qsizetype at = accel - line.Start;
      const int32_t left = x + ShellTextExtent(AFont, line.Text.left(at)).cx;
      const int32_t right = x + ShellTextExtent(AFont, line.Text.left(at + 1)).cx;
      const int32_t under = y + metrics.ascent() + metrics.underlinePos();
      APainter->drawLine(left, under, right - 1, under);
    }
    y += line.Height;
  }
  APainter->restore();
}

// ---------------------------------------------------------------------------
// Layout metrics

void MeasureFontUnits(const QFont& AFont, int32_t& AUnitX, int32_t& AUnitY, double& ACharWidth, double& ACharHeight) {
  // Average width over the 52 letters: AUnitX is truncated, ACharWidth is not. Example: cx 338
  // gives AUnitX 6 and ACharWidth 6.5.
  const SIZE extent = ShellTextExtent(AFont, QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"));
  AUnitX = extent.cx / 52;
  AUnitY = extent.cy;
  ACharWidth = extent.cx / 52.0;
  ACharHeight = extent.cy;
}

namespace {

// The sign of lfHeight is dropped and the pixel size is at least 1; a weight of 600 or more counts
// as bold.
QFont FontFromLogFont(const LOGFONTW& ALog) {
  QFont font(ALog.lfFaceName);
  font.setPixelSize(std::max(1, std::abs(ALog.lfHeight)));
  font.setBold(ALog.lfWeight >= 600);
  font.setItalic(ALog.lfItalic != 0);
  return font;
}

}  // namespace

TvelShellUI::TvelShellUI(HWND AWnd, UINT ADpiX, UINT ADpiY) : FDpiX(ADpiX), FDpiY(ADpiY) {
  // A zero on either axis takes both DPIs from the window, or from the system when there is no
  // window.
  if (ADpiX == 0 || ADpiY == 0) FDpiX = FDpiY = AWnd ? UiGetDpiForWindow(AWnd) : UiGetDpiForSystem();
}

std::unique_ptr<TvelShellUI> TvelShellUI::Create(HWND AWnd, UINT ADpiX, UINT ADpiY) {
  std::unique_ptr<TvelShellUI> ui(new TvelShellUI(AWnd, ADpiX, ADpiY));
  // The font and metrics stay at their defaults until UpdateFont runs.
  ui->UpdateFont();
  return ui;
}

std::optional<QFont> TvelShellUI::CreateFont() {
  NONCLIENTMETRICSW metrics;
  metrics.cbSize = OSMajorVersion < 6 ? 500 : 504;
  // On failure the system-DPI metrics are read and lfHeight is scaled to DpiY. Example: -12 at 96
  // DPI with DpiY 144 gives -18.
  if (!UiSystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0, FDpiY, false)) {
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0)) return std::nullopt;
    const UINT systemDpi = UiGetDpiForSystem();
    if (systemDpi != FDpiY) {
      metrics.lfMessageFont.lfHeight = MulDiv(metrics.lfMessageFont.lfHeight, int32_t(FDpiY), int32_t(systemDpi));
      metrics.lfMessageFont.lfWidth = 0;
    }
  }
  return FontFromLogFont(metrics.lfMessageFont);
}

void TvelShellUI::UpdateFont() {
  const std::optional<QFont> font = CreateFont();
  // Without system metrics, the application font is used.
  SetFont(font ? *font : QApplication::font());
}

void TvelShellUI::SetFont(const QFont& AFont) {
  FFont = AFont;
  FontChanged();
}

int32_t TvelShellUI::FontHeight() const {
  // A point-size font is converted with DpiY. Example: 9 pt at 96 DPI gives -12.
  return FFont.pixelSize() > 0 ? -FFont.pixelSize() : -CvRound(FFont.pointSizeF() * FDpiY / 72.0);
}

void TvelShellUI::SetFontHeight(int32_t AHeight) {
  QFont font = FFont;
  font.setPixelSize(std::max(1, std::abs(AHeight)));
  SetFont(font);
}

bool TvelShellUI::SetDpi(HWND AWnd, UINT ADpi) {
  if (ADpi == 0) ADpi = AWnd ? UiGetDpiForWindow(AWnd) : UiGetDpiForSystem();
  // Returns false when nothing changes, so callers can skip re-layout.
  if (ADpi == FDpiX && ADpi == FDpiY) return false;
  FDpiX = FDpiY = ADpi;
  UpdateFont();
  return true;
}

bool TvelShellUI::SetDpiXY(HWND AWnd, UINT ADpiX, UINT ADpiY) {
  if (ADpiX == 0 || ADpiY == 0) ADpiX = ADpiY = AWnd ? UiGetDpiForWindow(AWnd) : UiGetDpiForSystem();
  if (ADpiX == FDpiX && ADpiY == FDpiY) return false;
  FDpiX = ADpiX;
  FDpiY = ADpiY;
  UpdateFont();
  return true;
}

void TvelShellUI::FontChanged() {
  // Compaction restarts, because the metrics are recomputed from new base units.
  FCompactCount = 0;
  MeasureFontUnits(FFont, FBaseUnitX, FBaseUnitY, FCharWidth, FCharHeight);
  CalcMetrics();
}

// Horizontal metrics are units times BaseUnitX / 4 and vertical ones units times BaseUnitY / 8,
// each minus FCompactCount. Example: BaseUnitX 8 and BaseUnitY 16 give MarginX 14, MarginY 14 and
// InsetTop 22.
void TvelShellUI::CalcMetrics() {
  // Dialog units and axes, in the order of the fields.
  static constexpr struct {
    int32_t Units;
    bool Horizontal;
  } table[13] = {{7, true}, {7, false}, {11, false}, {6, true}, {7, false}, {3, true}, {3, false},
                 {4, true}, {4, false}, {7, true},  {7, false}, {4, true},  {4, false}};
  FMinMetric = INT32_MAX;
  for (int i = 0; i < 13; ++i) {
    FMetrics[i] = (table[i].Horizontal ? MulDiv(table[i].Units, FBaseUnitX, 4) : MulDiv(table[i].Units, FBaseUnitY, 8)) -
                  FCompactCount;
    FMinMetric = std::min(FMinMetric, FMetrics[i]);
  }
}

// Each call first lowers every metric by one while the smallest is at least 4. After that it
// shrinks the font by one pixel while the font is taller than 10 px; SetFontHeight runs
// FontChanged, which resets FCompactCount, so the metrics restart at full size for the smaller
// font. Returns false when neither step applies.
bool TvelShellUI::Compact() {
  if (FMinMetric >= 4) {
    ++FCompactCount;
    CalcMetrics();
    return true;
  }
  if (FontHeight() < -10) {
    SetFontHeight(FontHeight() + 1);
    return true;
  }
  return false;
}

// Uses the unrounded width: 10 characters of 6.5 give 65, where BaseUnitX would give 60.
int32_t TvelShellUI::CharsToWidth(int32_t ACount) const { return CvRound(FCharWidth * ACount); }

int32_t TvelShellUI::LinesToHeight(int32_t ACount) const { return CvRound(FCharHeight * ACount); }

QFont TvelShellUI::CreateFixedFont() const {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // The height is taken at 96 DPI, then scaled to DpiY. Example: 9 pt gives 12 px, and 18 px at
  // 144 DPI.
  int32_t height = font.pixelSize() > 0 ? font.pixelSize() : CvRound(font.pointSizeF() * 96.0 / 72.0);
  height = -std::abs(height);
  if (FDpiY != 96) height = MulDiv(height, int32_t(FDpiY), 96);
  font.setPixelSize(std::max(1, -height));
  return font;
}

std::optional<QFont> TvelShellUI::CreateThemeFont(HTHEME ATheme, bool AForDpi, HDC ADC, int APart, int AState,
                                                  int AProp) const {
  LOGFONTW log;
  if (UxGetThemeFont(ATheme, ADC, APart, AState, AProp, log) < 0) return std::nullopt;
  const UINT systemDpi = UiGetDpiForSystem();
  // AForDpi means the theme already gives sizes for this DPI; otherwise the height is scaled from
  // the system DPI.
  if (!AForDpi && systemDpi != FDpiY) {
    log.lfHeight = MulDiv(log.lfHeight, int32_t(FDpiY), int32_t(systemDpi));
    log.lfWidth = 0;
  }
  return FontFromLogFont(log);
}

void TvelShellUI::AssignThemeFont(HTHEME ATheme, bool AForDpi, HDC ADC, int APart, int AState, int AProp,
                                  QFont& AFont) const {
  // AFont keeps its value when the theme gives no font.
  if (const std::optional<QFont> font = CreateThemeFont(ATheme, AForDpi, ADC, APart, AState, AProp)) AFont = *font;
}

namespace {

// A button's text, otherwise the window title.
QString ControlCaption(QWidget* AControl) {
  if (auto* button = dynamic_cast<QAbstractButton*>(AControl)) return button->text();
  return AControl->windowTitle();
}

// Measures AText in the theme font of a part, when themes give one.
bool MeasureInThemeFont(QWidget* AControl, const wchar_t*, int APart, int AState, const QString& AText,
                        int32_t* AUnitX, int32_t* AUnitY, SIZE& AExtent) {
  // Returns false without themes or without a theme font, so the caller falls back to the widget's
  // font. A theme opened here is closed again before returning.
  if (!UxUseThemes()) return false;
  HTHEME theme = UxGetWindowTheme(AControl);
  const bool own = !theme;
  if (own) theme = UxOpenThemeDataForDpi(AControl, u"BUTTON", UiGetDpiForWindow(AControl), true);
  bool measured = false;
  HDC dc = GetDC(AControl);
  LOGFONTW log;
  if (theme && UxGetThemeFont(theme, dc, APart, AState, 210, log) == S_OK) {
    const QFont font = FontFromLogFont(log);
    // AUnitY is written whenever AUnitX is given, so the two must be passed together.
    if (AUnitX) {
      double w, h;
      MeasureFontUnits(font, *AUnitX, *AUnitY, w, h);
    }
    AExtent = ShellTextExtent(font, AText);
    measured = true;
  }
  if (dc) ReleaseDC(AControl, dc);
  if (own && theme) UxCloseThemeData(theme);
  return measured;
}

}  // namespace

void TvelShellUI::SizeButton(QWidget* AControl) const {
  const QString text = ControlCaption(AControl);
  int32_t bx = 0, by = 0;
  SIZE extent;
  if (!MeasureInThemeFont(AControl, nullptr, 1, 1, text, &bx, &by, extent)) {
    double w, h;
    MeasureFontUnits(AControl->font(), bx, by, w, h);
    extent = ShellTextExtent(AControl->font(), text);
  }
  // Width is at least 50 horizontal dialog units, or the text plus 3 base units. Example:
  // BaseUnitX 6 with text 90 wide gives max(75, 108) = 108.
  int32_t width = std::max(MulDiv(50, bx, 4), extent.cx + 3 * bx);
  const int32_t height = std::max(extent.cy, MulDiv(14, by, 8));
  if (auto* button = dynamic_cast<QAbstractButton*>(AControl)) {
    // The image beside the caption, and the arrow of a split button.
    if (!button->icon().isNull()) width += button->iconSize().width();
    if (auto* push = dynamic_cast<QPushButton*>(AControl); push && push->menu())
      width += push->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, push);
  }
  AControl->resize(width, height);
}

// Each control is sized, then all are widened to the widest while keeping their own heights; an
// empty list returns 0.
int32_t TvelShellUI::SizeButtonList(const QList<QWidget*>& AList) const {
  int32_t widest = 0;
  for (QWidget* control : AList) {
    SizeButton(control);
    widest = std::max(widest, control->width());
  }
  for (QWidget* control : AList) control->resize(widest, control->height());
  return widest;
}

int32_t TvelShellUI::SizeButtons(const TvelButtonArray& AButtons) const {
  return SizeButtonList(QList<QWidget*>(AButtons.begin(), AButtons.end()));
}

void TvelShellUI::SizeButtonPair(QWidget* A, QWidget* B) const { SizeButtonList({A, B}); }

void TvelShellUI::SizeButtonTriple(QWidget* A, QWidget* B, QWidget* C) const { SizeButtonList({A, B, C}); }

void TvelShellUI::SizeCheckControl(QWidget* AControl, int APart, int AState) const {
  const QString caption = ControlCaption(AControl);
  // The leading blank makes the gap part of the measured text.
  const QString text = QStringLiteral(" ") + caption;
  // The glyph cell of the style's check box (with the gap before the text),
  // 13 by 13 without a style.
  SIZE glyph{13, 13};
  if (QStyle* style = AControl->style()) {
    glyph.cx = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, AControl) +
               style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, AControl);
    glyph.cy = style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, AControl);
  }
  SIZE extent;
  if (!MeasureInThemeFont(AControl, nullptr, APart, AState, text, nullptr, nullptr, extent))
    extent = ShellTextExtent(AControl->font(), text);
  // Without a caption, the control is just the glyph cell.
  if (caption.isEmpty())
    AControl->resize(glyph.cx, glyph.cy);
  else
    AControl->resize(glyph.cx + extent.cx + 2, std::max(extent.cy, glyph.cy));
}

void TvelShellUI::SizeEdit(QWidget* AControl) const {
  // "qW" covers both ascender and descender; only the height is used and the width is kept.
  const int32_t text = ShellTextExtent(AControl->font(), QStringLiteral("qW")).cy;
  // The client area holds the text and the edit's one-pixel inner margins;
  // the style adds its frame around it.
  int32_t height = text + 2;
  if (auto* edit = dynamic_cast<QLineEdit*>(AControl); edit && edit->hasFrame())
    height += 2 * edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
  AControl->resize(AControl->width(), height);
}

// Moves AControl vertically so that its contents-rect top lines up, in window coordinates, with
// the reference's.
void TvelShellUI::AlignClientTop(QWidget* AControl, QWidget* AReference) {
  QWidget* window = AControl->window();
  const int32_t reference = AReference->mapTo(window, AReference->contentsRect().topLeft()).y();
  const int32_t own = AControl->mapTo(window, AControl->contentsRect().topLeft()).y();
  AControl->move(AControl->x(), AControl->y() + reference - own);
}

void TvelShellUI::CenterLabel(QWidget* ALabel, QWidget* AControl) {
  int32_t top = AControl->y() + (AControl->height() - ALabel->height()) / 2;
  // Controls other than combo boxes put the label one pixel higher.
  if (!dynamic_cast<QComboBox*>(AControl)) top -= 1;
  ALabel->move(ALabel->x(), top);
}

void TvelShellUI::SetLineHeight(QWidget* AControl) const {
  // One vertical base unit: eight eighths of BaseUnitY.
  AControl->resize(AControl->width(), MulDiv(8, FBaseUnitY, 8));
}

void TvelShellUI::CenterVertically(QWidget* AAnchor, QWidget* AControl) {
  AControl->move(AControl->x(), AAnchor->y() + AAnchor->height() / 2 - AControl->height() / 2);
}

// ---------------------------------------------------------------------------
// Base form

TvelShellBaseUIForm::TvelShellBaseUIForm(QWidget* AParent) : QWidget(AParent) {
  // Windows and controls of a library are made inside its activation context.
  if (ModuleIsLibrary) FActivationContext = std::make_unique<TvelShellActivationContext>();
}

// Ends a running modal loop, so ShowModal's exec returns.
TvelShellBaseUIForm::~TvelShellBaseUIForm() {
  CloseThemes();
  if (FModalLoop) FModalLoop->quit();
}

void TvelShellBaseUIForm::AfterConstruction() {
  // Forces the native window into existence, so GetUI below receives this window for its DPI.
  winId();  // the window exists from here on
  CloseThemes();
  OpenThemes();
  // FReady is set before RefreshUI, because ChangeDpi returns at once while the UI is not ready.
  GetUI()->SetDpi(this, 0);
  setFont(GetUI()->Font());
  FActivationContext.reset();
  FReady = true;
  RefreshUI();
}

TvelShellUIClass TvelShellBaseUIForm::GetUIClass() const { return &TvelShellUI::Create; }

void TvelShellBaseUIForm::ChangeDpi(UINT ADpiX, UINT ADpiY) {
  if (!IsUIReady()) return;
  GetUI()->SetDpiXY(this, ADpiX, ADpiY);
  ApplyUI();
}

void TvelShellBaseUIForm::CloseThemes() {
  if (FTheme) UxCloseThemeData(FTheme);
  FTheme = nullptr;
}

TvelShellUI* TvelShellBaseUIForm::GetUI() {
  // Made on first use; the window is passed only once it is created, otherwise the system DPI
  // applies.
  if (!FUI) FUI = GetUIClass()(testAttribute(Qt::WA_WState_Created) ? this : nullptr, 0, 0);
  return FUI.get();
}

void TvelShellBaseUIForm::ApplyUI() {
  setFont(GetUI()->Font());
  UpdateSizes();
  ArrangeControls();
  update();
}

void TvelShellBaseUIForm::resizeEvent(QResizeEvent* AEvent) {
  QWidget::resizeEvent(AEvent);
  // FArranging blocks re-entry when ArrangeControls resizes the form. Painting is held off during
  // the arrangement, and since ShellGuardedCall never raises, the flags are always restored.
  if (!CanArrange()) return;
  FArranging = true;
  setUpdatesEnabled(false);
  ShellGuardedCall(this, [this] { ArrangeControls(); });
  update();
  setUpdatesEnabled(true);
  FArranging = false;
}

void TvelShellBaseUIForm::changeEvent(QEvent* AEvent) {
  QWidget::changeEvent(AEvent);
  // A new style or system font: the message font, the themes and the layout
  // are made again.
  if (AEvent->type() == QEvent::StyleChange || AEvent->type() == QEvent::ThemeChange) {
    // Events arriving before AfterConstruction are ignored.
    if (!IsUIReady()) return;
    ShellGuardedCall(this, [this] {
      GetUI()->UpdateFont();
      CloseThemes();
      OpenThemes();
      RefreshUI();
    });
    update();
  }
}

int TvelShellBaseUIForm::ShowModal() {
  FModalResult = 0;
  setWindowModality(Qt::ApplicationModal);
  show();
  raise();
  activateWindow();
  QEventLoop loop;
  FModalLoop = &loop;
  // Handlers run by show may already have set a result or hidden the form, in which case the loop
  // is skipped.
  if (FModalResult == 0 && isVisible()) loop.exec();
  FModalLoop = nullptr;
  hide();
  setWindowModality(Qt::NonModal);
  return FModalResult;
}

void TvelShellBaseUIForm::SetModalResult(int AValue) {
  FModalResult = AValue;
  // A result of 0 leaves the loop running.
  if (AValue != 0 && FModalLoop) FModalLoop->quit();
}

void TvelShellBaseUIForm::closeEvent(QCloseEvent* AEvent) {
  QWidget::closeEvent(AEvent);
  // Closing while the loop runs with no result set gives 2.
  if (FModalLoop && FModalResult == 0) SetModalResult(2);
}
