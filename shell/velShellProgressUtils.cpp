/*
 * Paints a progress bar with a QPainter. LoadTheme opens the "PROGRESS" theme and reads its chunk
 * and space sizes. Draw clamps the position and range, can compose the bar in an off-screen image,
 * and then takes the themed path when a theme is open or the classic path otherwise. Both paths
 * size the filled part with ProgressFillRect, and the destructor closes the theme.
 */
#include "shell/velShellProgressUtils.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>

TvelShellDrawProgressBar::~TvelShellDrawProgressBar() { CloseTheme(); }

void TvelShellDrawProgressBar::LoadTheme(HWND AWnd) {
  // Any open theme is closed first. Without visual styles or a theme, FTheme stays null and Draw
  // uses the classic look.
  CloseTheme();
  if (!UxUseThemes()) return;
  FTheme = UxOpenThemeData(AWnd, u"PROGRESS");
  if (!FTheme) return;
  // Failed queries keep the previous sizes.
  int value = 0;
  if (UxGetThemeMetric(FTheme, nullptr, 3, 0, 2411, value) >= 0) FChunkSize = value;
  if (UxGetThemeMetric(FTheme, nullptr, 3, 0, 2412, value) >= 0) FSpaceSize = value;
  if (UxGetThemeMetric(FTheme, nullptr, 4, 0, 2411, value) >= 0) FChunkSizeVert = value;
  if (UxGetThemeMetric(FTheme, nullptr, 4, 0, 2412, value) >= 0) FSpaceSizeVert = value;
}

void TvelShellDrawProgressBar::CloseTheme() {
  if (FTheme) UxCloseThemeData(FTheme);
  FTheme = nullptr;
}

// The fill grows from the left, or from the bottom when vertical, truncated toward zero. Example:
// a bar from 10 to 110, range 0 to 200, position 50 gives fraction 0.25 and Right 35. AMax must
// exceed AMin, which Draw ensures.
TRect ProgressFillRect(const TRect& ABar, int32_t AMin, int32_t AMax, int32_t APosition, bool AHorizontal) {
  const double fraction = double(APosition - AMin) / double(AMax - AMin);
  TRect fill = ABar;
  if (AHorizontal)
    fill.Right = fill.Left + int32_t(std::trunc(ABar.Width() * fraction));
  else
    fill.Top = fill.Bottom - int32_t(std::trunc(ABar.Height() * fraction));
  return fill;
}

void TvelShellDrawProgressBar::Draw(QPainter* APainter, TRect ARect, int32_t AMin, int32_t AMax, int32_t APosition,
                                    uint8_t AState, bool AHorizontal, bool ABuffered, bool ATransparent) {
  if (ABuffered) {
    // Composed in memory over a copy of what is there, then copied back.
    if (ARect.IsEmpty()) return;
    QImage buffer(ARect.Width(), ARect.Height(), QImage::Format_ARGB32_Premultiplied);
    buffer.fill(Qt::transparent);
    {
      // The recursive call draws unbuffered at the origin with the same options. The image then
      // lands at ARect's top-left.
      QPainter memory(&buffer);
      Draw(&memory, TRect{0, 0, ARect.Width(), ARect.Height()}, AMin, AMax, APosition, AState, AHorizontal, false,
           ATransparent);
    }
    APainter->drawImage(QPoint(ARect.Left, ARect.Top), buffer);
    return;
  }
  // The position is clamped before the range is fixed. An empty or inverted range then becomes
  // AMax - 1 to AMax, so Min = Max = 5 with position 5 draws a full bar.
  const int32_t position = std::min(std::max(APosition, AMin), AMax);
  if (AMin >= AMax) AMin = AMax - 1;
  if (FTheme)
    DrawThemed(APainter, ARect, AMin, AMax, position, AState, AHorizontal, ATransparent);
  else
    DrawClassic(APainter, ARect, AMin, AMax, position, AState, AHorizontal);
}

void TvelShellDrawProgressBar::DrawThemed(QPainter*, const TRect& ARect, int32_t AMin, int32_t AMax,
                                          int32_t APosition, uint8_t AState, bool AHorizontal, bool ATransparent) {
  // Reached only with an open "PROGRESS" theme, which needs the system's
  // visual styles; the theme draws through its own device context.
  HDC dc = nullptr;
  const int transparentPart = AHorizontal ? 11 : 12;
  const int fillPart = AHorizontal ? 5 : 6;
  const int chunkPart = AHorizontal ? 3 : 4;
  int barPart = AHorizontal ? 1 : 2, barState = 0;
  // The transparent bar part is used only when asked for and defined by the theme. A defined fill
  // part replaces the chunk part.
  if (ATransparent && UxIsThemePartDefined(FTheme, transparentPart, 0)) {
    barPart = transparentPart;
    barState = 1;
  }
  int part = chunkPart, state = 0;
  if (UxIsThemePartDefined(FTheme, fillPart, 0)) {
    part = fillPart;
    state = 1;
  }
  UxDrawThemeBackground(FTheme, dc, barPart, barState, ARect, nullptr);
  TRect content;
  // With no content rectangle, or an empty one, only the bar background is drawn.
  if (UxGetThemeBackgroundContentRect(FTheme, dc, barPart, barState, ARect, content) < 0 || content.IsEmpty()) return;
  const TRect fill = ProgressFillRect(content, AMin, AMax, APosition, AHorizontal);
  const int32_t chunk = AHorizontal ? FChunkSize : FChunkSizeVert;
  const int32_t space = AHorizontal ? FSpaceSize : FSpaceSizeVert;
  // With a non-zero FSpaceSize and no fill part, the fill is drawn as separate chunks. Length 50,
  // chunk 8 and space 2 give step 10 and five chunks, each moved one step along and cut at the
  // content edge.
  if (FSpaceSize != 0 && part == chunkPart) {
    const int32_t step = chunk + space;
    const int32_t length = AHorizontal ? fill.Width() : fill.Height();
    const int32_t count = step == 0 ? 1 : (length + step - 1) / step;
    TRect piece = fill;
    if (AHorizontal)
      piece.Right = piece.Left + chunk;
    else
      piece.Top = piece.Bottom - chunk;
    for (int32_t i = 0; i < count; ++i) {
      // State 0 draws in the part's default state; other states draw as AState + 1.
      UxDrawThemeBackground(FTheme, dc, part, AState == 0 ? state : AState + 1, piece, nullptr);
      if (AHorizontal) {
        piece.Left += step;
        piece.Right = std::min(piece.Left + chunk, content.Right);
      } else {
        piece.Bottom -= step;
        piece.Top = std::max(piece.Bottom - chunk, content.Top);
      }
    }
  } else {
    UxDrawThemeBackground(FTheme, dc, part, AState + 1, fill, nullptr);
  }
}

void TvelShellDrawProgressBar::DrawClassic(QPainter* APainter, const TRect& ARect, int32_t AMin, int32_t AMax,
                                           int32_t APosition, uint8_t AState, bool AHorizontal) {
  const QPalette colors = QApplication::palette();
  APainter->save();
  // The sunken frame: shadow left and top, highlight bottom and right.
  APainter->setPen(QPen(colors.color(QPalette::Dark), 1));
  APainter->drawLine(ARect.Left, ARect.Bottom - 1, ARect.Left, ARect.Top);
  APainter->drawLine(ARect.Left, ARect.Top, ARect.Right - 1, ARect.Top);
  APainter->setPen(QPen(colors.color(QPalette::Light), 1));
  APainter->drawLine(ARect.Left, ARect.Bottom - 1, ARect.Right - 1, ARect.Bottom - 1);
  APainter->drawLine(ARect.Right - 1, ARect.Bottom - 1, ARect.Right - 1, ARect.Top);
  // The bar area is two pixels inside ARect: one for the frame and one for the button-coloured
  // margin. Each empty stage returns only after restoring the painter.
  TRect inner{ARect.Left + 1, ARect.Top + 1, ARect.Right - 1, ARect.Bottom - 1};
  if (inner.IsEmpty()) {
    APainter->restore();
    return;
  }
  APainter->fillRect(ToQRect(inner), colors.color(QPalette::Button));
  const TRect bar{inner.Left + 1, inner.Top + 1, inner.Right - 1, inner.Bottom - 1};
  if (bar.IsEmpty()) {
    APainter->restore();
    return;
  }
  const TRect fill = ProgressFillRect(bar, AMin, AMax, APosition, AHorizontal);
  // Blocks are two thirds of the bar's thickness, at least 1, with 2-pixel gaps, and the count
  // rounds up. Example: thickness 12 gives block 8 and step 10. A fill 45 long then gets (45 + 9)
  // / 10 = 5 blocks, the last covering 40 to 48 and clipped only at the bar's edge.
  const int32_t block = std::max(1, int32_t(std::trunc((AHorizontal ? bar.Height() : bar.Width()) / 1.5)));
  const int32_t length = AHorizontal ? fill.Width() : fill.Height();
  const int32_t count = (length + block + 1) / (block + 2);
  static const QColor stateColors[4] = {QColor(), QColor(255, 0, 0), QColor(255, 255, 0), QColor(0, 0, 255)};
  // States 1 to 3 pick a fixed colour; any other state uses the palette's highlight.
  const QColor color = AState >= 1 && AState <= 3 ? stateColors[AState] : colors.color(QPalette::Highlight);
  for (int32_t i = 0; i < count; ++i) {
    TRect piece;
    if (AHorizontal) {
      const int32_t left = fill.Left + i * (block + 2);
      piece = TRect{left, fill.Top, std::min(left + block, bar.Right), fill.Bottom};
    } else {
      const int32_t bottom = fill.Bottom - i * (block + 2);
      piece = TRect{fill.Left, std::max(bottom - block, bar.Top), fill.Right, bottom};
    }
    if (!piece.IsEmpty()) APainter->fillRect(ToQRect(piece), color);
  }
  APainter->restore();
}
