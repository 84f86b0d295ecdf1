// How the dialog form sizes and places its parts for the current DPI.
#include "shell/velShellDialogs.h"

#include <QCheckBox>
#include <QPlainTextEdit>

#include <algorithm>
#include <map>

// Recomputes everything that depends on the DPI and the theme, so that ArrangeControls can work
// from fixed sizes. It reloads the icon at the DPI's icon metrics through the virtual GetIcon,
// measures the icon, prepares the two text fonts, gives the log memo six lines, sizes the buttons
// per tag, and sizes the log label and the check box.
void TvelShellCustomDialogForm::UpdateSizes() {
  TvelShellUI* ui = GetUI();
  // The previous handle is destroyed first, so a DPI change does not keep the old icon alive.
  if (FIcon) DestroyIcon(std::exchange(FIcon, nullptr));
  try {
    FIcon = GetIcon(UiGetSystemMetricsForDpi(SM_CXICON, ui->DpiY(), true),
                    UiGetSystemMetricsForDpi(SM_CYICON, ui->DpiY(), true));
  } catch (const std::exception&) {
    FIcon = nullptr;
  }
  FIconLeft = ui->MarginX();
  FIconTop = ui->MarginY();
  FIconWidth = FIconHeight = 0;
  if (FIcon) {
    try {
      const TSize size = GetIconSize(FIcon);
      FIconWidth = SizeWidth(size);
      FIconHeight = SizeHeight(size);
    } catch (const std::exception&) {
      // If the icon cannot be measured it is dropped, so a non-null FIcon always comes with a real
      // width and height; with no icon, the texts start at the margin.
      DestroyIcon(std::exchange(FIcon, nullptr));
    }
  }
  if (!FMainInstruction.isEmpty()) {
    FMainInstructionFont = font();
    FMainInstructionFont.setBold(true);
    // The bold copy of the form font stays in use when no theme is open; a theme replaces it with
    // its own main-instruction font.
    if (FTheme) ui->AssignThemeFont(FTheme, FThemeForDpi, nullptr, 2, 0, 210, FMainInstructionFont);
  }
  FContentFont = font();
  if (FLogMemo) {
    // The frame is the outer height minus the viewport height, so the memo shows six text lines
    // plus its own border.
    const int32_t frame = FLogMemo->height() - FLogMemo->viewport()->height();
    FLogMemo->resize(FLogMemo->width(), ui->LinesToHeight(6) + frame);
  }
  FSeparatorHeight = 1;
  // Buttons of one tag share the widest width of their group.
  std::map<int, QList<QWidget*>> groups;
  // The order keeps each tag as it first appears among the buttons, because the map alone would
  // visit the tags sorted by value. For example, tags 2, 0, 2 give the order {2, 0}, and both
  // tag-2 buttons take the wider of their two widths.
  std::vector<int> order;
  for (TvelShellDialogButton* button : FButtons) {
    if (!groups.count(button->Tag)) order.push_back(button->Tag);
    groups[button->Tag] << button;
  }
  for (int tag : order) ui->SizeButtonList(groups[tag]);
  if (FLogLabel) FLogLabel->AutoSizeToText();
  if (!FCheckBox->text().isEmpty()) ui->SizeCheckBox(FCheckBox);
}

// Works in two passes. The limit is the monitor's work-area width, or 1024 when that is unknown,
// and hi is half of it. The first pass measures each text on one line, clamps it between the
// minimum and hi, and keeps the widest, never less than AWidth. The second pass wraps the texts at
// that width; a single word wider than the width widens the measured rectangle, up to the limit.
// For example, with a 1920-pixel work area a 1500-pixel line wraps at 960.
int32_t TvelShellCustomDialogForm::FitWidthToTexts(int32_t AWidth, int32_t AX, int32_t AY) {
  TvelShellUI* ui = GetUI();
  int32_t limit = 1024;
  MONITORINFO info;
  if (GetMonitorInfoW(MonitorFromWindow(this), info)) limit = info.rcWork.Width();
  const int32_t lo = GetMinContentWidth();
  const int32_t hi = MulDiv(limit, 1, 2);
  std::vector<std::pair<const QFont*, const QString*>> texts;
  if (!FMainInstruction.isEmpty()) texts.emplace_back(&FMainInstructionFont, &FMainInstruction);
  for (const auto& block : FContentBlocks)
    if (!block.first.isEmpty()) texts.emplace_back(&FContentFont, &block.first);
  // Widest line, between the minimum and half the work area...
  int32_t working = AWidth;
  for (const auto& [font, text] : texts) {
    TRect rect{AX, AY, working - ui->MarginX(), AY};
    ShellDrawText(nullptr, *font, *text, rect, DT_CALCRECT | DT_NOPREFIX);
    const int32_t candidate = std::min(std::max(rect.Right + ui->MarginX(), lo), hi);
    working = std::max(working, candidate);
  }
  // ...then wrapped at that width; one long word may widen it to the whole area.
  int32_t result = AWidth;
  for (const auto& [font, text] : texts) {
    TRect rect{AX, AY, working - ui->MarginX(), AY};
    ShellDrawText(nullptr, *font, *text, rect, DT_CALCRECT | DT_NOPREFIX | DT_WORDBREAK);
    result = std::max(result, rect.Right + ui->MarginX());
    result = std::min(result, limit);
  }
  return result;
}

void TvelShellCustomDialogForm::ArrangeControls() {
  TvelShellUI* ui = GetUI();
  const int32_t marginX = ui->MarginX();
  const int32_t marginY = ui->MarginY();
  const int32_t gapY = ui->UnrelatedGapY();

  // 1. The button row.
  const bool checkVisible = !FCheckBox->text().isEmpty();
  FCheckBox->setVisible(checkVisible);
  int32_t rowWidth = 0;
  bool leftAligned = false;
  if (!FButtons.empty()) {
    // For three 75-pixel buttons with a gap of 7 and a margin of 11, the row is 2*7 + 2*11 + 225 =
    // 261.
    rowWidth = int32_t(FButtons.size() - 1) * ui->ButtonGapX() + 2 * marginX;
    for (const TvelShellDialogButton* button : FButtons) {
      rowWidth += button->width();
      leftAligned = leftAligned || button->LeftAligned;
    }
  }
  // 2. Where the texts start.
  const int32_t x = FIconWidth > 0 ? FIconLeft + FIconWidth + ui->UnrelatedGapX() : marginX;
  int32_t y = marginY;
  // 3. The width.
  int32_t width = rowWidth;
  if (checkVisible) width = std::max(width, 2 * marginX + FCheckBox->width());
  const int32_t content = GetContentWidth();
  width = std::max(width, content);
  width = std::max(width, GetMinContentWidth());
  // A content width of 0 asks for fitting. Fitting starts from the width the buttons and the check
  // box already need, so it never narrows the dialog below them.
  if (content == 0) width = FitWidthToTexts(width, x, y);
  // 4. The footer.
  const bool checkOwnRow =
      checkVisible && (leftAligned || 2 * marginX + FCheckBox->width() + ui->UnrelatedGapX() + rowWidth > width);
  int32_t footer = 0;
  if (checkVisible || !FButtons.empty()) {
    footer = FSeparatorHeight + marginY;
    if (checkOwnRow) footer += FCheckBox->height() + ui->ButtonGapY();
    if (!FButtons.empty()) footer += FButtons.front()->height() + ui->ButtonGapY();
    // Each footer row is followed by a ButtonGapY; the last of these gaps is swapped for the
    // bottom margin.
    footer += marginY - ui->ButtonGapY();
  }
  // 5. The texts, with a line between content blocks.
  FSeparators.clear();
  if (!FMainInstruction.isEmpty()) {
    FMainInstructionRect = TRect{x, y, width - marginX, y};
    ShellDrawText(nullptr, FMainInstructionFont, FMainInstruction, FMainInstructionRect,
                  DT_CALCRECT | DT_NOPREFIX | DT_WORDBREAK);
    y = FMainInstructionRect.Bottom;
  }
  FContentFont = font();
  bool first = true;
  for (auto& [text, rect] : FContentBlocks) {
    if (text.isEmpty()) continue;
    if (!first) {
      y += gapY;
      FSeparators.push_back(y);
      y += FSeparatorHeight + gapY;
    }
    first = false;
    rect = TRect{x, y, width - marginX, y};
    ShellDrawText(nullptr, FContentFont, text, rect, DT_CALCRECT | DT_NOPREFIX | DT_WORDBREAK);
    y = rect.Bottom;
  }
  // 6. Room for the derived dialog's controls.
  TRect area{x, y != marginY ? y + gapY : y, width - marginX, GetLayoutClientHeight() - footer};
  FSeparatorLeft = area.Left;
  FSeparatorWidth = area.Width();
  // 7.
  SetLayoutClientWidth(width);
  ArrangeContent(area);
  SetLayoutClientWidth(width);
  // 8. The operation log.
  if (FLogMemo) {
    FLogLabel->move(area.Left, area.Bottom);
    area.Bottom += FLogLabel->height() + ui->RelatedGapY();
    FLogMemo->setGeometry(area.Left, area.Bottom, area.Width(), FLogMemo->height());
    area.Bottom += FLogMemo->height() + gapY;
  }
  // 9. No separator at the end; the panel holds the icon too.
  if (!FSeparators.empty() && FSeparators.back() + FSeparatorHeight + gapY == area.Bottom) {
    FSeparators.pop_back();
    area.Bottom -= FSeparatorHeight + gapY;
  }
  // The content panel reaches the lower of the text end and the icon's bottom, so a tall icon
  // beside short text still fits inside the panel.
  y = std::max(area.Bottom - gapY, FIconTop + FIconHeight);
  FContentBottom = y + marginY;
  // 10. The footer: check box, then the buttons.
  y = FContentBottom + FSeparatorHeight + marginY;
  if (checkVisible) {
    FCheckBox->move(marginX, y);
    if (checkOwnRow) y = FCheckBox->y() + FCheckBox->height() + ui->ButtonGapY();
  }
  // Left-aligned buttons run from the left margin onwards. The others are placed backwards from
  // the right edge, so the last button in FButtons ends at the right margin and the row still
  // reads in list order.
  if (leftAligned) {
    int32_t left = marginX;
    for (TvelShellDialogButton* button : FButtons)
      if (button->LeftAligned) {
        button->move(left, y);
        left += button->width() + ui->ButtonGapX();
      }
  }
  int32_t right = width - marginX;
  for (auto it = FButtons.rbegin(); it != FButtons.rend(); ++it) {
    if ((*it)->LeftAligned) continue;
    (*it)->move(right - (*it)->width(), y);
    right -= (*it)->width() + ui->ButtonGapX();
  }
  // 11.
  SetLayoutClientHeight(FContentBottom + footer);
}
