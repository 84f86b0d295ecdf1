#pragma once
// GDI device-independent bitmaps and icons as plain memory in the DIB layout
// (top-down rows padded to 32 bits, a 256-entry colour table), device
// contexts only as far as the DPI of a window and the screen, and the system
// metrics that the shell library reads.
#include "platform/qt/WinTypes.h"

#include <cstdint>
#include <vector>

class QWidget;
class QImage;

// A window handle is a Qt widget here.
using HWND = QWidget*;

struct RGBQUAD {
  uint8_t rgbBlue, rgbGreen, rgbRed, rgbReserved;
};

struct BITMAPINFOHEADER {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// The header and room for 256 colours (1064 bytes).
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[256];
};
static_assert(sizeof(BITMAPINFO) == 1064);

struct BITMAP {
  int32_t bmType;
  int32_t bmWidth;
  int32_t bmHeight;
  int32_t bmWidthBytes;
  uint16_t bmPlanes;
  uint16_t bmBitsPixel;
  void* bmBits;
};
static_assert(sizeof(BITMAP) == 32);

constexpr uint32_t BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr int LOGPIXELSY = 90;

// A DIB section: top-down rows of Stride bytes.
struct TGdiBitmap {
  int32_t Width = 0;
  int32_t Height = 0;
  uint16_t BitCount = 0;
  int32_t Stride = 0;
  RGBQUAD Colors[256] = {};
  std::vector<uint8_t> Bits;
};
using HBITMAP = TGdiBitmap*;

struct TGdiDC;
using HDC = TGdiDC*;

// The DC of a window (null when the widget has no native window yet) or, for
// a null window, of the screen.
HDC GetDC(HWND AWnd);
int ReleaseDC(HWND AWnd, HDC ADC);
// LOGPIXELSY: the logical DPI of the DC's screen (96 without a screen).
int GetDeviceCaps(HDC ADC, int AIndex);

// A top-down DIB section as AInfo describes it (a negative height is the
// top-down form; a positive one is taken the same way here). Null with last
// error 87 for a size or depth it cannot hold, 8 when too large.
HBITMAP CreateDIBSection(HDC ADC, const BITMAPINFO* AInfo, UINT AUsage, void** ABits);
bool DeleteObject(HBITMAP ABitmap);
// Fills ABitmapRecord (BITMAP) when ASize is at least 32; returns the bytes written.
int GetObjectW(HBITMAP ABitmap, int ASize, void* ABitmapRecord);
// Copies ALines scan lines into ABits in the layout of AInfo (same size and
// depth as the bitmap), from AStartScan counted from the bottom row; also
// fills the colour table. Returns the number of lines copied, 0 on failure.
int GetDIBits(HDC ADC, HBITMAP ABitmap, UINT AStartScan, UINT ALines, void* ABits, BITMAPINFO* AInfo, UINT AUsage);
// The reverse of GetDIBits for the pixels.
int SetDIBits(HDC ADC, HBITMAP ABitmap, UINT AStartScan, UINT ALines, const void* ABits, const BITMAPINFO* AInfo,
              UINT AUsage);
// A 32-bit DIB section holding AImage (blue, green, red, alpha bytes).
HBITMAP CreateBitmapFromImage(const QImage& AImage);

struct ICONINFO {
  bool fIcon;
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;
  HBITMAP hbmColor;
};

struct TGdiIcon {
  ICONINFO Info;  // owns both bitmaps
};
using HICON = TGdiIcon*;

// A new icon holding copies of the given bitmaps; null without a mask.
HICON CreateIconIndirect(const ICONINFO* AInfo);
// Copies of the icon's bitmaps, which the caller deletes.
bool GetIconInfo(HICON AIcon, ICONINFO* AInfo);
HICON CopyIcon(HICON AIcon);
bool DestroyIcon(HICON AIcon);

// System metrics: scroll-bar and icon sizes from the Qt style; 0 for others.
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;
int GetSystemMetrics(int AIndex);
