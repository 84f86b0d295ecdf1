/*
 * Implements GDI bitmaps, icons, device contexts and metrics as plain heap objects. Handles are
 * raw pointers to TGdiDC, TGdiBitmap and TGdiIcon, made with new and freed by ReleaseDC,
 * DeleteObject and DestroyIcon. CreateDIBSection checks depth and size and allocates zeroed rows.
 * GetDIBits and SetDIBits copy runs of those rows, turning bottom-up scan numbers into the
 * top-down storage. Icons own private copies of their bitmaps, so each call that passes bitmaps in
 * or out copies them.
 */
#include "platform/qt/WinGdi.h"

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

struct TGdiDC {
  QScreen* Screen;  // null: no screen (no GUI application), 96 DPI
};

namespace {

// The largest pixel memory a DIB section may take here (a guard against
// sizes read from damaged files).
constexpr int64_t MaxDibBytes = int64_t(256) << 20;

// Rounds the bits of a row up to a multiple of 32 and returns bytes, storing 15-bit pixels as 16.
// For example, width 3 at 24 bits is 72 bits, which rounds to 96, giving 12 bytes.
int64_t RowBytes(int64_t AWidth, int ABitCount) {
  const int bits = ABitCount == 15 ? 16 : ABitCount;
  return ((AWidth * bits + 31) & ~int64_t(31)) / 8;
}

bool ValidDepth(int ABitCount) {
  switch (ABitCount) {
    case 1: case 2: case 4: case 8: case 15: case 16: case 24: case 32: return true;
    default: return false;
  }
}

}  // namespace

HDC GetDC(HWND AWnd) {
  if (!AWnd) {
    // Without a QGuiApplication there is no screen. The DC then holds null and reports 96 DPI.
    QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                          ? QGuiApplication::primaryScreen() : nullptr;
    return new TGdiDC{screen};
  }
  // A widget's DC takes the screen of its top-level window. A window that has no native handle yet
  // fails.
  QWindow* window = AWnd->window()->windowHandle();
  if (!window || !window->screen()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return new TGdiDC{window->screen()};
}

int ReleaseDC(HWND, HDC ADC) {
  delete ADC;
  // Deleting null does nothing; the result only tells whether a DC was given.
  return ADC ? 1 : 0;
}

int GetDeviceCaps(HDC ADC, int AIndex) {
  if (!ADC || AIndex != LOGPIXELSY) return 0;
  // The screen's logical DPI is rounded to the nearest integer, so 143.9 gives 144.
  return ADC->Screen ? int(std::lround(ADC->Screen->logicalDotsPerInchY())) : 96;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* AInfo, UINT, void** ABits) {
  if (ABits) *ABits = nullptr;
  if (!AInfo) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BITMAPINFOHEADER& header = AInfo->bmiHeader;
  const int64_t width = header.biWidth;
  // The sign of the height is dropped, so rows are always stored top-down.
  const int64_t height = std::abs(int64_t(header.biHeight));
  if (width <= 0 || height <= 0 || !ValidDepth(header.biBitCount) || header.biCompression != BI_RGB) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const int64_t stride = RowBytes(width, header.biBitCount);
  // The stride is checked alone first, so the product is tested only once the stride is bounded.
  // With height below 2^31, stride times height then fits in 64 bits.
  if (stride > MaxDibBytes || stride * height > MaxDibBytes) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto* bitmap = new TGdiBitmap;
  bitmap->Width = int32_t(width);
  bitmap->Height = int32_t(height);
  bitmap->BitCount = header.biBitCount;
  bitmap->Stride = int32_t(stride);
  // Pixels start zeroed. The colour table is copied only for depths of 8 bits or less.
  bitmap->Bits.assign(size_t(stride * height), 0);
  if (header.biBitCount <= 8) std::memcpy(bitmap->Colors, AInfo->bmiColors, sizeof(bitmap->Colors));
  if (ABits) *ABits = bitmap->Bits.data();
  return bitmap;
}

bool DeleteObject(HBITMAP ABitmap) {
  delete ABitmap;
  return ABitmap != nullptr;
}

int GetObjectW(HBITMAP ABitmap, int ASize, void* ABitmapRecord) {
  if (!ABitmap || ASize < int(sizeof(BITMAP)) || !ABitmapRecord) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // bmType is 0 and planes is 1. bmBits points into the bitmap's own vector, so it is valid only
  // while the bitmap exists.
  BITMAP record{0, ABitmap->Width, ABitmap->Height, ABitmap->Stride, 1, ABitmap->BitCount, ABitmap->Bits.data()};
  std::memcpy(ABitmapRecord, &record, sizeof(record));
  return int(sizeof(record));
}

namespace {

bool SameLayout(HBITMAP ABitmap, const BITMAPINFO* AInfo) {
  // Width and depth must match exactly and the height in absolute value, so both top-down and
  // bottom-up headers pass. The row stride always comes from the bitmap.
  return ABitmap && AInfo && AInfo->bmiHeader.biWidth == ABitmap->Width &&
         std::abs(int64_t(AInfo->bmiHeader.biHeight)) == ABitmap->Height &&
         AInfo->bmiHeader.biBitCount == ABitmap->BitCount;
}

// The rows [first, first + count) in top-down order for scan lines counted
// from the bottom.
bool ScanRange(HBITMAP ABitmap, UINT AStartScan, UINT ALines, int64_t& AFirst, int64_t& ACount) {
  // Scan lines count from the bottom. With height 10, AStartScan 2 and ALines 3, the code uses
  // top-down rows 5..7 (first = 10 - 2 - 3). A request past the top is cut to the rows that exist.
  if (int64_t(AStartScan) >= ABitmap->Height) return false;
  ACount = std::min<int64_t>(ALines, ABitmap->Height - int64_t(AStartScan));
  AFirst = ABitmap->Height - int64_t(AStartScan) - ACount;
  return ACount > 0;
}

}  // namespace

int GetDIBits(HDC, HBITMAP ABitmap, UINT AStartScan, UINT ALines, void* ABits, BITMAPINFO* AInfo, UINT) {
  int64_t first = 0, count = 0;
  if (!SameLayout(ABitmap, AInfo) || !ScanRange(ABitmap, AStartScan, ALines, first, count)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A null ABits copies no pixels, but the call still checks the layout, fills the colour table
  // and returns the line count.
  if (ABits)
    std::memcpy(ABits, ABitmap->Bits.data() + first * ABitmap->Stride, size_t(count * ABitmap->Stride));
  if (ABitmap->BitCount <= 8) std::memcpy(AInfo->bmiColors, ABitmap->Colors, sizeof(ABitmap->Colors));
  return int(count);
}

int SetDIBits(HDC, HBITMAP ABitmap, UINT AStartScan, UINT ALines, const void* ABits, const BITMAPINFO* AInfo, UINT) {
  int64_t first = 0, count = 0;
  if (!ABits || !SameLayout(ABitmap, AInfo) || !ScanRange(ABitmap, AStartScan, ALines, first, count)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The lines are copied as one block in storage order, so ABits must hold count whole strides,
  // topmost row first.
  std::memcpy(ABitmap->Bits.data() + first * ABitmap->Stride, ABits, size_t(count * ABitmap->Stride));
  return int(count);
}

HBITMAP CreateBitmapFromImage(const QImage& AImage) {
  if (AImage.isNull()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const int width = AImage.width(), height = AImage.height();
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height asks for the top-down form, which matches QImage's row order.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits);
  if (!bitmap) return nullptr;
  // Other formats are converted a band of rows at a time, so that a picture
  // of tens of megapixels is not held a third time whole.
  constexpr int BandRows = 64;
  const bool direct = AImage.format() == QImage::Format_ARGB32;
  for (int top = 0; top < height; top += BandRows) {
    const int rows = std::min(BandRows, height - top);
    // In the direct case the band is the whole image and is indexed by absolute row. A converted
    // band is indexed from its own first row.
    const QImage band = direct ? AImage : AImage.copy(0, top, width, rows).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < rows; ++y) {
      const uchar* source = band.constScanLine(direct ? top + y : y);
      uint8_t* target = bitmap->Bits.data() + size_t(top + y) * bitmap->Stride;
      // Qt's ARGB32 is one native-endian word per pixel: blue, green, red,
      // alpha bytes in memory on little-endian machines.
      if constexpr (std::endian::native == std::endian::little) {
        // At 32 bits the stride is exactly width * 4, so the copy fills the row with no padding
        // left over.
        std::memcpy(target, source, size_t(width) * 4);
      } else {
        const QRgb* pixels = reinterpret_cast<const QRgb*>(source);
        for (int x = 0; x < width; ++x) {
          target[4 * x] = uint8_t(qBlue(pixels[x]));
          target[4 * x + 1] = uint8_t(qGreen(pixels[x]));
          target[4 * x + 2] = uint8_t(qRed(pixels[x]));
          target[4 * x + 3] = uint8_t(qAlpha(pixels[x]));
        }
      }
    }
  }
  return bitmap;
}

namespace {
HBITMAP CopyBitmap(HBITMAP ABitmap) { return ABitmap ? new TGdiBitmap(*ABitmap) : nullptr; }
}  // namespace

HICON CreateIconIndirect(const ICONINFO* AInfo) {
  if (!AInfo || !AInfo->hbmMask) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* icon = new TGdiIcon;
  icon->Info = *AInfo;
  // The icon keeps its own copies, and the caller still owns the bitmaps it passed. A null colour
  // bitmap stays null.
  icon->Info.hbmMask = CopyBitmap(AInfo->hbmMask);
  icon->Info.hbmColor = CopyBitmap(AInfo->hbmColor);
  return icon;
}

bool GetIconInfo(HICON AIcon, ICONINFO* AInfo) {
  if (!AIcon || !AInfo) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  *AInfo = AIcon->Info;
  // Hands out fresh copies, so the caller can delete them without affecting the icon.
  AInfo->hbmMask = CopyBitmap(AIcon->Info.hbmMask);
  AInfo->hbmColor = CopyBitmap(AIcon->Info.hbmColor);
  return true;
}

// Goes through CreateIconIndirect, so the copy gets its own bitmaps.
HICON CopyIcon(HICON AIcon) { return AIcon ? CreateIconIndirect(&AIcon->Info) : nullptr; }

bool DestroyIcon(HICON AIcon) {
  if (!AIcon) return false;
  delete AIcon->Info.hbmMask;
  delete AIcon->Info.hbmColor;
  delete AIcon;
  return true;
}

int GetSystemMetrics(int AIndex) {
  // Metrics need a QApplication for its style; without one, every index gives 0. Width and height
  // share one style value, so icons and scroll bars come out square.
  QStyle* style = qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::style() : nullptr;
  if (!style) return 0;
  switch (AIndex) {
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return style->pixelMetric(QStyle::PM_ScrollBarExtent);
    case SM_CXICON:
    case SM_CYICON: return style->pixelMetric(QStyle::PM_LargeIconSize);
    case SM_CXSMICON:
    case SM_CYSMICON: return style->pixelMetric(QStyle::PM_SmallIconSize);
    default: return 0;
  }
}
