/*
 * Turns picture files into TCvPicture. ReadPictureFile loads the whole file, DetectPictureKind
 * picks the format from its leading signature, and DecodePicture hands the bytes to the matching
 * decoder. TCvPicture keeps top-down rows of Stride bytes in one zeroed buffer, and its size is
 * checked before that buffer is allocated. View exposes those rows and the palette to the encoders
 * without copying.
 */
#include "core/CvPictureCodec.h"

#include <cstring>
#include <fstream>

#include "core/CvExceptions.h"

// At the limit, 8192 x 8192 is accepted and 8193 x 8192 is refused; 1 x 67108864 also passes,
// since each side may reach the whole limit.
bool IsPictureSize(int64_t AWidth, int64_t AHeight) {
  // Each side is bounded first, so that the product cannot overflow.
  return AWidth > 0 && AHeight > 0 && AWidth <= CvMaxPicturePixels && AHeight <= CvMaxPicturePixels &&
         AWidth * AHeight <= CvMaxPicturePixels;
}

void CheckPictureSize(int64_t AWidth, int64_t AHeight) {
  if (IsPictureSize(AWidth, AHeight)) return;
  // If either side is not positive the picture counts as empty, whatever the other side is; only a
  // positive size over the limit gets the too-large message.
  if (AWidth <= 0 || AHeight <= 0)
    throw Exception("The picture is empty (" + std::to_string(AWidth) + " x " + std::to_string(AHeight) +
                    " pixels)");
  throw Exception("The picture is too large (" + std::to_string(AWidth) + " x " + std::to_string(AHeight) +
                  " pixels; at most 64 megapixels are accepted)");
}

TCvPicture::TCvPicture(int32_t AWidth, int32_t AHeight, uint8_t ABitsPerPixel) {
  switch (ABitsPerPixel) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: RaiseInternalError();
  }
  CheckPictureSize(AWidth, AHeight);
  FWidth = AWidth;
  FHeight = AHeight;
  FBitsPerPixel = ABitsPerPixel;
  // Computed in size_t after the size check. For example, width 10 at 4 bits gives (40 + 7) / 8 =
  // 5 bytes, and a 16-bit picture of width 10 takes 40 bytes because it is stored at 32; zero fill
  // leaves unwritten pixels at index 0 or black.
  FStride = (size_t(AWidth) * StorageBits() + 7) / 8;
  FPixels.assign(FStride * size_t(AHeight), 0);
}

uint32_t TCvPicture::GetPixel(int32_t AX, int32_t AY) const {
  const uint8_t* P = ScanLine(AY);
  switch (StorageBits()) {
    // For X = 10 the byte is 1 and the shift is 7 - 2 = 5, which selects the third pixel from the
    // left of that byte.
    case 1: return (P[AX >> 3] >> (7 - (AX & 7))) & 1;
    case 4: return (AX & 1) ? P[AX >> 1] & 0x0F : P[AX >> 1] >> 4;
    case 8: return P[AX];
    case 24: P += size_t(AX) * 3; return uint32_t(P[2]) << 16 | uint32_t(P[1]) << 8 | P[0];
    // Covers 32 bits and 16 bits stored as 32; the alpha byte is dropped.
    default: P += size_t(AX) * 4; return uint32_t(P[2]) << 16 | uint32_t(P[1]) << 8 | P[0];
  }
}

TCvPictureView TCvPicture::View() const {
  TCvPictureView V;
  V.Width = FWidth;
  V.Height = FHeight;
  V.BitsPerPixel = StorageBits();
  // Palette and FirstRow point into this picture's vectors, so the view is usable only while the
  // picture lives and those vectors are not resized.
  V.Palette = FPalette;
  V.FirstRow = FPixels.data();
  V.Stride = ptrdiff_t(FStride);
  return V;
}

TCvPictureKind DetectPictureKind(std::span<const uint8_t> AData) {
  auto Starts = [&](std::string_view ASig) {
    return AData.size() >= ASig.size() && std::memcmp(AData.data(), ASig.data(), ASig.size()) == 0;
  };
  // Each test compares bytes only when the data is long enough, so empty or short data falls
  // through to pkUnknown.
  if (Starts("BM")) return TCvPictureKind::pkBmp;
  if (Starts("\xFF\xD8\xFF")) return TCvPictureKind::pkJpeg;
  if (Starts("\x89PNG")) return TCvPictureKind::pkPng;
  if (Starts("GIF89a") || Starts("GIF87a")) return TCvPictureKind::pkGif;
  return TCvPictureKind::pkUnknown;
}

TCvPicture DecodePicture(TCvPictureKind AKind, std::span<const uint8_t> AData) {
  switch (AKind) {
    case TCvPictureKind::pkBmp: return DecodeBmp(AData);
    case TCvPictureKind::pkPng: return DecodePng(AData);
    case TCvPictureKind::pkGif: return DecodeGif(AData);
    case TCvPictureKind::pkJpeg: return DecodeJpeg(AData);
    default: throw EUnknownImageType();
  }
}

TCvPicture DecodePicture(std::span<const uint8_t> AData) { return DecodePicture(DetectPictureKind(AData), AData); }

std::vector<uint8_t> ReadPictureFile(const std::filesystem::path& AFileName) {
  std::ifstream F(AFileName, std::ios::binary);
  if (!F) throw Exception("Cannot open file \"" + AFileName.string() + "\"");
  F.seekg(0, std::ios::end);
  const std::streamoff LSize = F.tellg();
  F.seekg(0, std::ios::beg);
  // No picture we accept comes near this; it keeps a wrong file from eating memory.
  constexpr std::streamoff CMaxFile = std::streamoff(1) << 30;
  if (LSize < 0 || LSize > CMaxFile) throw Exception("Cannot read file \"" + AFileName.string() + "\"");
  std::vector<uint8_t> LData(static_cast<size_t>(LSize));
  // The read is skipped for an empty file, which then fails detection in DecodePicture.
  if (LSize > 0 && !F.read(reinterpret_cast<char*>(LData.data()), LSize))
    throw Exception("Cannot read file \"" + AFileName.string() + "\"");
  return LData;
}

TCvPicture LoadPictureFromFile(const std::filesystem::path& AFileName) {
  const std::vector<uint8_t> LData = ReadPictureFile(AFileName);
  return DecodePicture(LData);
}
