#pragma once
// What every MSX writer and reader shares: the header tests and the BSAVE
// header of MSX files, the fixed palettes of the video chips (TMS9918,
// V9938/V9958 Screen 8, V9990), the YJK, YJK+YAE and YUV colour decoders
// of the V9958 and V9990, and the raw screen buffers the bitmap writers
// convert into. No state: every function works on what it is given.
//
// Multi-byte values of MSX files are little-endian. Colour levels of the
// decoders are 5-bit (0..31); packed colours are $RRGGBB.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "app/sources/CvByteView.h"
#include "core/CvBitmap.h"
#include "core/CvColor.h"
#include "core/CvPalette.h"

namespace CvPlatformMSX {

constexpr int32_t BSaveHeaderSize = 7;
constexpr uint8_t BSaveMarker = 0xFE;

// The 8-bit value of n-bit level AValue (n = 1..8): AValue x 255 / (2^n - 1), rounded.
uint8_t LevelByte(int32_t ABits, int32_t AValue);
// The 5-bit level the V9958 shows for 3-bit palette level AValue (0..7).
constexpr std::array<uint8_t, 8> V9958Levels = {0, 4, 9, 13, 18, 22, 27, 31};
// The 5-bit blue levels of the V9990's fixed 256 colours.
constexpr std::array<uint8_t, 4> V9990BlueLevels = {0, 11, 21, 31};

// --- Headers and checks (each reads only the bytes it is given) ---

// ADest[0..6] := marker 0xFE, AStart, AStart + ALength - 1, execution 0.
void WriteBSaveHeader(std::span<uint8_t> ADest, int32_t ALength, int32_t AStart);
// Marker 0xFE, start AStart, execution AExec, and end - start equal to
// ASize - 8 or ASize - 7 (the data exactly as long, or one byte short).
bool IsBSaveHeader(const TCvByteView& AHeader, int64_t ASize, int32_t AStart, int32_t AExec);
// The same with the marker 0xFD.
bool IsBSaveHeaderFD(const TCvByteView& AHeader, int64_t ASize, int32_t AStart, int32_t AExec);
bool IsBSaveMarker(const TCvByteView& AHeader);
// The largest width and height a GL file is read with.
constexpr int32_t MSXGLMaxSide = 8000;
// Width and height words both in 1..MSXGLMaxSide.
bool IsGLHeader(const TCvByteView& AHeader);
// A GL header whose 2-bit pixels, c = (width x height + 3) div 4 bytes,
// leave ASize in c + 4 .. c + 8.
bool IsSTPHeader(const TCvByteView& AHeader, int64_t ASize);
// "DYNAMIC PUBLISHER SCREEN" or "E U R O PUBLISHER SCREEN" at the start.
bool IsDynamicPublisherScreen(const TCvByteView& AData);
// Byte 0 in 1..128, byte 1 in 1..212, byte 2 in 1..byte 1.
bool IsCMPHeader(const TCvByteView& AHeader);
// 16, 24 and 12290 bytes in all.
bool IsSi2Image(const TCvByteView& AData);

// --- Fixed palettes (each clears APalette first) ---

// The 16 TMS9918 colours; colour 0 (transparent) is 0, 0, 0 and colour 1
// (black) 1, 1, 1, so the two stay distinct.
void LoadTMS9918Palette(TCvPalette256& APalette);
// TMS9918 colours 1, 14 and 15: black, gray, white.
void LoadMSXMono3Palette(TCvPalette256& APalette);
// The 256 Screen 8 colours, index GGGRRRBB; blue code b is the 3-bit level
// 0, 2, 4, 7. With AV9958 the 3-bit levels go through the V9958's 5-bit DAC.
void LoadMSX2Screen8Palette(TCvPalette256& APalette, bool AV9958);
// The V9990's fixed 256 colours, index GGGRRRBB, 5-bit levels.
void LoadV9990Palette256(TCvPalette256& APalette);

// --- Colour codings ---

constexpr int32_t Clamp5(int32_t AValue) { return AValue < 0 ? 0 : (AValue > 31 ? 31 : AValue); }
// Y 0..31, K and J -32..31.
int32_t YJKToRGB(int32_t AY, int32_t AK, int32_t AJ);
// AValue is a byte's bits 7..3: with its bit 0 set, colour (AValue shr 1)
// and 15 of APalette (black when the palette lacks it); else YJK.
int32_t YAEToRGB(const TCvPalette* APalette, int32_t AValue, int32_t AK, int32_t AJ);
int32_t YUVToRGB(int32_t AY, int32_t AU, int32_t AV);

enum class TCvMSXColorCoding : uint8_t { YJK, YJKYAE, YUV };

// The colours of one group of four code bytes; bytes past ACount (1..4) count
// as 0 for the shared offsets and their colours are left 0.
std::array<int32_t, 4> DecodeGroup(TCvMSXColorCoding ACoding, const uint8_t* ABytes, int32_t ACount,
                                   const TCvPalette* APalette);

// Group decoders of the readers: n = min(4, ACount) bytes from the front of
// AData into pixels 4 ABlockX .. 4 ABlockX + n - 1 of row ARow; ACount
// decreases by n. A view shorter than n raises ETruncatedData.
void DecodeYJKYAEBitmap(TCvBitmap24& ABitmap, int32_t ABlockX, int32_t ARow, TCvByteView& AData, int32_t& ACount,
                        const TCvPalette* APalette);
void DecodeYJKBitmap(TCvBitmap24& ABitmap, int32_t ABlockX, int32_t ARow, TCvByteView& AData, int32_t& ACount);
void DecodeYUVBitmap(TCvBitmap24& ABitmap, int32_t ABlockX, int32_t ARow, TCvByteView& AData, int32_t& ACount);

// --- Raw screens of the bitmap writers: unlike their bases they own their
// memory, zero-filled, rows of ((width x bits + 31) and not 31) div 8 bytes ---

// The bytes of one row of such a screen of AWidth pixels of ABits.
int32_t MSXScreenLineBytes(int32_t AWidth, int32_t ABits);

// The memory, built before the screen base that views it.
struct TCvMSXScreenMemory {
  TCvMSXScreenMemory(int32_t AWidth, int32_t AHeight, int32_t ABits);
  int32_t LineBytes;
  std::vector<uint8_t> Memory;
};

class TCvMSXScreen2 : private TCvMSXScreenMemory, public TCvScreen2 {
public:
  TCvMSXScreen2(int32_t AWidth, int32_t AHeight);
};

class TCvMSXScreen4 : private TCvMSXScreenMemory, public TCvScreen4 {
public:
  TCvMSXScreen4(int32_t AWidth, int32_t AHeight);
};

class TCvMSXScreen8 : private TCvMSXScreenMemory, public TCvScreen8 {
public:
  TCvMSXScreen8(int32_t AWidth, int32_t AHeight);
};

}  // namespace CvPlatformMSX
