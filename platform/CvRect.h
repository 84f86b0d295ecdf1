#pragma once
// The one rectangle type of the program: pixel rectangles of pictures and
// window rectangles of the shell share it, so a unit may use both. Qt-free:
// the conversions to and from QRect are templates that only code which has
// QRect instantiates.
#include <cstdint>

class QRect;

// A rectangle by its four edges: Left and Top inside, Right and Bottom just outside.
struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  int32_t Width() const noexcept { return Right - Left; }
  int32_t Height() const noexcept { return Bottom - Top; }
  bool IsEmpty() const noexcept { return Right <= Left || Bottom <= Top; }
  template <class TQRect = QRect>
  TQRect ToQRect() const {
    return TQRect(Left, Top, Width(), Height());
  }
  template <class TQRect>
  static TRect FromQRect(const TQRect& ARect) {
    return TRect{ARect.left(), ARect.top(), ARect.left() + ARect.width(), ARect.top() + ARect.height()};
  }
  static TRect Bounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
    return TRect{ALeft, ATop, ALeft + AWidth, ATop + AHeight};
  }
  void Offset(int32_t ADX, int32_t ADY) noexcept {
    Left += ADX;
    Right += ADX;
    Top += ADY;
    Bottom += ADY;
  }
  friend bool operator==(const TRect&, const TRect&) = default;
};
