#pragma once
// Picture files in and out: BMP (our own code), PNG (libpng), GIF (giflib) and
// JPEG (libjpeg-turbo) decoded into one form, TCvPicture, that the picture
// importer and the picture-palette readers work from; and BMP, PNG and GIF
// written from the same form.
//
// What each kind of input becomes (the importer dispatches on BitsPerPixel):
//
//   BMP   1, 4, 8 bits (also RLE8 and RLE4): indexed, with the file's colour
//           table (entries beyond 2^bits are dropped, and a table cut short by
//           the pixel-data offset keeps the entries before it).
//         16 bits (5-5-5, or bit fields): BitsPerPixel 16, pixels widened to
//           B, G, R, A bytes, each channel scaled to 0..255 and rounded.
//         24 bits: B, G, R.  32 bits: B, G, R, A (bit fields widened the same
//           way; the alpha byte is not interpreted).
//   PNG   palette, 1, 4 or 8 bits: indexed with the file's palette; 2 bits:
//           widened to 4-bit indexes, palette kept.
//         gray 1, 2, 4, 8 bits: indexed (2 bits widened to 4) with a ramp of
//           2^bits evenly spaced grays as palette; gray 16 bits and gray +
//           alpha: 8-bit indexed with the 256-gray ramp.
//         RGB: 24 bits; RGB + alpha: 32 bits (B, G, R, A).
//         16-bit channels keep their high byte. tRNS, alpha and gamma are not
//         applied: a transparent pixel keeps its colour.
//   GIF   the first picture of the file, 8-bit indexed, with its local colour
//           table when it has one, else the global table. The picture has the
//           size of the logical screen, enlarged when the frame reaches beyond
//           it; pixels outside the frame take the background index (only when
//           the global table is used) or 0. The transparent index is ignored:
//           those pixels show their table colour.
//   JPEG  gray: 8-bit indexed with the 256-gray ramp; colour: 24 bits; CMYK
//           and YCCK: 24 bits with R = C x K / 255 (and so on) on the inverted
//           values that Adobe files store (plain values are inverted first).
//
// Indexed pixel values are never checked against the palette: the file may
// use indexes beyond its palette, and the reader of the picture decides what
// they become.
//
// Every decoder takes untrusted bytes: damaged input raises Exception with a
// message naming the format and the fault; a picture over CvMaxPicturePixels
// is refused before its pixels are allocated.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The largest picture any decoder accepts: 64 megapixels (8192 x 8192).
constexpr int64_t CvMaxPicturePixels = int64_t(64) * 1024 * 1024;

// Raises Exception when a picture of that size cannot be made (not positive,
// or over CvMaxPicturePixels).
void CheckPictureSize(int64_t AWidth, int64_t AHeight);
// The same test answered without raising: detection asks it of every file.
bool IsPictureSize(int64_t AWidth, int64_t AHeight);

struct TCvPictureRGB {
  uint8_t R = 0;
  uint8_t G = 0;
  uint8_t B = 0;
  bool operator==(const TCvPictureRGB&) const = default;
};

// Read-only view of pixels to encode: rows from FirstRow, Stride bytes apart
// (negative for bottom-up memory), in the layout TCvPicture describes.
struct TCvPictureView {
  int32_t Width = 0;
  int32_t Height = 0;
  uint8_t BitsPerPixel = 0;
  std::span<const TCvPictureRGB> Palette;
  const uint8_t* FirstRow = nullptr;
  ptrdiff_t Stride = 0;
  const uint8_t* ScanLine(int32_t AY) const { return FirstRow + ptrdiff_t(AY) * Stride; }
};

// A decoded picture. Rows from the top, each StorageBits() x Width bits
// rounded up to whole bytes, no padding beyond that:
//   1, 4, 8 bits: palette indexes, the leftmost pixel in the high bits;
//   24 bits: B, G, R;  16 and 32 bits: B, G, R, A.
class TCvPicture {
public:
  TCvPicture() = default;
  // Checks the size (CheckPictureSize), then allocates zeroed pixels.
  TCvPicture(int32_t AWidth, int32_t AHeight, uint8_t ABitsPerPixel);

  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  // The depth of the picture as the file gave it: 1, 4, 8, 16, 24 or 32.
  uint8_t BitsPerPixel() const { return FBitsPerPixel; }
  // The depth of the rows in memory: BitsPerPixel, except 32 for 16.
  uint8_t StorageBits() const { return FBitsPerPixel == 16 ? 32 : FBitsPerPixel; }
  bool Indexed() const { return FBitsPerPixel <= 8; }
  size_t Stride() const { return FStride; }

  // The palette of an indexed picture (1..256 entries); empty otherwise.
  std::vector<TCvPictureRGB>& Palette() { return FPalette; }
  const std::vector<TCvPictureRGB>& Palette() const { return FPalette; }

  uint8_t* ScanLine(int32_t AY) { return FPixels.data() + size_t(AY) * FStride; }
  const uint8_t* ScanLine(int32_t AY) const { return FPixels.data() + size_t(AY) * FStride; }
  std::vector<uint8_t>& Pixels() { return FPixels; }
  const std::vector<uint8_t>& Pixels() const { return FPixels; }

  // Palette index (indexed) or $RRGGBB (other depths) of pixel (X, Y); no range check.
  uint32_t GetPixel(int32_t AX, int32_t AY) const;

  TCvPictureView View() const;

private:
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  uint8_t FBitsPerPixel = 0;
  size_t FStride = 0;
  std::vector<TCvPictureRGB> FPalette;
  std::vector<uint8_t> FPixels;
};

enum class TCvPictureKind : uint8_t { pkUnknown, pkBmp, pkPng, pkGif, pkJpeg };

// The kind by the file's first bytes (the signatures of the four formats).
TCvPictureKind DetectPictureKind(std::span<const uint8_t> AData);

TCvPicture DecodeBmp(std::span<const uint8_t> AData);
TCvPicture DecodePng(std::span<const uint8_t> AData);
TCvPicture DecodeGif(std::span<const uint8_t> AData);
TCvPicture DecodeJpeg(std::span<const uint8_t> AData);
// By the given kind; pkUnknown raises EUnknownImageType.
TCvPicture DecodePicture(TCvPictureKind AKind, std::span<const uint8_t> AData);
// By the signature; anything else raises EUnknownImageType.
TCvPicture DecodePicture(std::span<const uint8_t> AData);

// The whole file; raises Exception naming the file when it cannot be read.
std::vector<uint8_t> ReadPictureFile(const std::filesystem::path& AFileName);
// ReadPictureFile, then DecodePicture by the signature.
TCvPicture LoadPictureFromFile(const std::filesystem::path& AFileName);

// Encoders. BMP: 1, 4, 8 bits with palette or 24 bits, bottom-up, uncompressed.
// PNG: 1, 4, 8 bits with palette or 24 bits, one tEXt chunk (AKey, AText) when
// AKey is not empty, zlib level ALevel (0..9). GIF: 1, 4 or 8 bits, one global
// table padded with black to a power of two covering every index used.
// An unsupported depth or a palette that does not fit raises Exception.
std::vector<uint8_t> EncodeBmp(const TCvPictureView& APicture);
std::vector<uint8_t> EncodePng(const TCvPictureView& APicture, int ALevel = 9, std::string_view AKey = {},
                               std::string_view AText = {});
std::vector<uint8_t> EncodeGif(const TCvPictureView& APicture);
