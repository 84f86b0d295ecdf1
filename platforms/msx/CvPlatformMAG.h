#pragma once
// MAG ("MAKI02  "), the compressed picture format of several Japanese home
// computers: the file layout, the encoder the MSX bitmap writers add a
// "mag" file with, and the recognition and region routines the reader
// shares.
//
// A file: the signature, 4 machine bytes, a text part (a space and the user
// name in 18 bytes, an optional comment) closed by 0x1A, then at H the
// 32-byte header, the palette (G, R, B per entry), the flag A bits, the flag
// B bytes and the pixel words; the header's offsets count from H. Lines are
// rows of 16-bit units; each unit has a 4-bit flag: 0 takes the next pixel
// word, 1..15 copy the unit MAGDeltaX units left and MAGDeltaY lines up.
// Flag bytes (two flags) are coded against the line above: a flag A bit 1
// means the next flag B byte XORs the byte above.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "app/sources/CvByteView.h"
#include "core/CvPalette.h"
#include "core/CvStream.h"

namespace CvPlatformMAG {

constexpr int32_t MAGHeaderSize = 32;
constexpr int32_t MAGMinFileSize = 47;
constexpr std::string_view MAGSignature = "MAKI02  ";
// Where the text part starts: after the signature and the machine bytes.
constexpr int32_t MAGTextOffset = 12;
// The user field: a space and 18 bytes of name.
constexpr int32_t MAGUserFieldSize = 19;
constexpr int32_t MAGUserNameSize = 18;
constexpr uint8_t MAGTextEnd = 0x1A;

// Units left and lines up that flag 1..15 copies from (flag 0 has none).
constexpr std::array<int32_t, 16> MAGDeltaX = {0, 1, 2, 4, 0, 1, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0};
constexpr std::array<int32_t, 16> MAGDeltaY = {0, 0, 0, 0, 1, 1, 2, 2, 2, 4, 4, 4, 8, 8, 8, 16};

// The 32-byte header, fields little-endian in this order.
struct TCvMAGHeader {
  uint8_t Top = 0;          // always 0
  uint8_t MachineCode = 0;  // 3 MSX, 0 unspecified
  uint8_t Flag = 0;         // machine-dependent; on the MSX the screen and interlacing
  uint8_t ScreenMode = 0;   // bit 7: 256 colours (one byte a pixel)
  uint16_t XStart = 0;
  uint16_t YStart = 0;
  uint16_t XEnd = 0;  // inclusive
  uint16_t YEnd = 0;  // inclusive
  uint32_t FlagAOffset = 0;
  uint32_t FlagBOffset = 0;
  uint32_t FlagBSize = 0;
  uint32_t PixelOffset = 0;
  uint32_t PixelSize = 0;
};

// The header at the start of AHeader (ETruncatedData when shorter than 32 bytes).
TCvMAGHeader ReadMAGHeader(const TCvByteView& AHeader);
// The 32 bytes of AHeader into ADest.
void WriteMAGHeader(std::span<uint8_t> ADest, const TCvMAGHeader& AHeader);

// The header followed by the palette: ACount entries of G, R, B bytes of
// APalette's colours; entries APalette lacks are 0, 0, 0.
class TCvMagv2Header2Stream : public TCvStream {
public:
  TCvMagv2Header2Stream(const TCvPalette* APalette, int32_t ACount);
  TCvMAGHeader GetHeader() const;
  void SetHeader(const TCvMAGHeader& AHeader);
};

// Appends a whole MAG file to AStream. AMachine: the 4 machine bytes;
// AMachineCode, AFlag, AScreenMode: header bytes 1..3; AScreenWidth and
// AScreenHeight: the mode's native size, which a smaller picture is centred
// in (x start a multiple of 8); APixels: AHeight lines of AWordsPerLine
// 16-bit units (an even count); AImageWidth: the x extent in header pixels;
// APalette, APaletteCount: the palette stored; AUserName and AComment (UTF-8)
// go into the text part in code page 932.
void WriteMAGImage(std::string_view AMachine, uint8_t AMachineCode, uint8_t AFlag, uint8_t AScreenMode,
                   int32_t AScreenWidth, int32_t AScreenHeight, std::span<const uint8_t> APixels,
                   int32_t AImageWidth, int32_t AWordsPerLine, int32_t AHeight, const TCvPalette* APalette,
                   int32_t APaletteCount, const std::string& AUserName, const std::string& AComment,
                   TCvStream& AStream);

// The longest file WriteMAGImage can make of AHeight lines of AWordsPerLine
// units with APaletteCount palette entries and these texts, whatever the
// pixels: a writer refuses a picture by it before converting.
int64_t GetMAGMaxFileSize(std::string_view AMachine, int32_t AWordsPerLine, int32_t AHeight, int32_t APaletteCount,
                          const std::string& AUserName, const std::string& AComment);

// --- Recognition (never reads outside the view) ---

// At least 47 bytes, the signature, a header found and plausible.
bool IsMAGImage(const TCvByteView& AData);
// The offset of the header (the first 0 byte after the first 0x1A from
// offset 12 on and the non-zero bytes after it), or -1.
int64_t FindMAGHeader(const TCvByteView& AData);
// AHeader runs from the header to the end of the file: more than 32 bytes,
// byte 0 zero, ranges in order, the three offsets inside and in order, a
// known screen mode, and on the MSX a known screen.
bool IsMAGHeaderValid(const TCvByteView& AHeader);

// The text fields (UTF-8, trimmed). The user name is the first 19 bytes of
// the text part; the writer's empty-name marker reads as empty.
std::string ReadMAGUserName(const TCvByteView& AData);
std::string ReadMAGComment(const TCvByteView& AData);

// The regions of a plausible header's file (AHeader as for IsMAGHeaderValid):
// palette up to flag A, flag A up to flag B, flag B up to the pixels, pixels
// to the end. The header's size fields are not used.
TCvByteView GetMAGPaletteRegion(const TCvByteView& AHeader);
TCvByteView GetMAGFlagARegion(const TCvByteView& AHeader);
TCvByteView GetMAGFlagBRegion(const TCvByteView& AHeader);
TCvByteView GetMAGPixelRegion(const TCvByteView& AHeader);

}  // namespace CvPlatformMAG
