// PNG through libpng. libpng reports errors by longjmp; the jump must not
// cross a live C++ object. So every libpng call runs inside small "stage"
// functions that hold only trivial locals, set the jump target themselves and
// report failure by their result; C++ objects (buffers, the picture, the
// exception) live in the callers, outside any jump, and are allocated between
// stages. The libpng structures are freed by a guard in the caller.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "core/CvExceptions.h"
#include "core/CvPictureCodec.h"

namespace {

// Shared by the stages and the libpng callbacks; trivially destructible.
struct TPngState {
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  char Error[256] = {};
  // reading
  const uint8_t* Data = nullptr;
  size_t Size = 0;
  size_t Pos = 0;
  // writing: the caller's vector, filled by the write callback
  std::vector<uint8_t>* Out = nullptr;
};

void PngErrorFn(png_structp APng, png_const_charp AMessage) {
  auto* S = static_cast<TPngState*>(png_get_error_ptr(APng));
  std::snprintf(S->Error, sizeof S->Error, "%s", AMessage ? AMessage : "unknown error");
  png_longjmp(APng, 1);
}

void PngWarningFn(png_structp, png_const_charp) {}

void PngReadFn(png_structp APng, png_bytep AOut, size_t ACount) {
  auto* S = static_cast<TPngState*>(png_get_io_ptr(APng));
  if (ACount > S->Size - S->Pos) png_error(APng, "the file is cut short");
  std::memcpy(AOut, S->Data + S->Pos, ACount);
  S->Pos += ACount;
}

// What the header stage learns; trivially destructible.
struct TPngHeader {
  png_uint_32 Width = 0;
  png_uint_32 Height = 0;
  int BitDepth = 0;
  int ColorType = 0;
  size_t RowBytes = 0;  // after the transforms
  png_color Palette[256] = {};
  int PaletteCount = 0;
};

bool PngReadHeaderStage(TPngState& S, TPngHeader& H) {
  if (setjmp(png_jmpbuf(S.Png))) return false;
  png_set_read_fn(S.Png, &S, PngReadFn);
  png_read_info(S.Png, S.Info);
  H.Width = png_get_image_width(S.Png, S.Info);
  H.Height = png_get_image_height(S.Png, S.Info);
  H.BitDepth = png_get_bit_depth(S.Png, S.Info);
  H.ColorType = png_get_color_type(S.Png, S.Info);
  if (H.ColorType == PNG_COLOR_TYPE_PALETTE) {
    png_colorp LPalette = nullptr;
    int LCount = 0;
    if (png_get_PLTE(S.Png, S.Info, &LPalette, &LCount) == PNG_INFO_PLTE && LPalette && LCount > 0) {
      H.PaletteCount = LCount > 256 ? 256 : LCount;
      std::memcpy(H.Palette, LPalette, sizeof(png_color) * size_t(H.PaletteCount));
    }
  }
  // Channels are cut to their high byte, alpha of gray pictures dropped, and
  // colour rows come in B, G, R (, A) order; palette and gray rows stay packed.
  if (H.BitDepth == 16) png_set_strip_16(S.Png);
  if (H.ColorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_strip_alpha(S.Png);
  if (H.ColorType & PNG_COLOR_MASK_COLOR) png_set_bgr(S.Png);
  png_set_interlace_handling(S.Png);
  png_read_update_info(S.Png, S.Info);
  H.RowBytes = png_get_rowbytes(S.Png, S.Info);
  return true;
}

bool PngReadRowsStage(TPngState& S, png_bytepp ARows) {
  if (setjmp(png_jmpbuf(S.Png))) return false;
  png_read_image(S.Png, ARows);
  return true;
}

struct TPngReadGuard {
  TPngState& S;
  ~TPngReadGuard() { png_destroy_read_struct(&S.Png, S.Info ? &S.Info : nullptr, nullptr); }
};

[[noreturn]] void PngFault(const TPngState& S) { throw Exception(std::string("Invalid PNG picture: ") + S.Error); }

// 2-bit indexes widened in place to 4-bit ones, from the right so nothing is
// overwritten before it is read.
void Widen2To4(uint8_t* ARow, int32_t AWidth) {
  for (int32_t X = AWidth - 1; X >= 0; --X) {
    const uint8_t V = (ARow[X >> 2] >> (6 - 2 * (X & 3))) & 3;
    uint8_t& D = ARow[X >> 1];
    D = (X & 1) ? uint8_t((D & 0xF0) | V) : uint8_t((D & 0x0F) | (V << 4));
  }
}

}  // namespace

TCvPicture DecodePng(std::span<const uint8_t> AData) {
  if (AData.size() < 8 || png_sig_cmp(AData.data(), 0, 8) != 0)
    throw Exception("Invalid PNG picture: no PNG signature");
  TPngState S;
  S.Data = AData.data();
  S.Size = AData.size();
  S.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &S, PngErrorFn, PngWarningFn);
  if (!S.Png) throw std::bad_alloc();
  TPngReadGuard LGuard{S};
  S.Info = png_create_info_struct(S.Png);
  if (!S.Info) throw std::bad_alloc();

  TPngHeader H;
  if (!PngReadHeaderStage(S, H)) PngFault(S);
  CheckPictureSize(H.Width, H.Height);
  // Deflate expands at most 1032 times: a file too short for the rows it
  // announces is refused before they are allocated.
  const int LChannels = H.ColorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : H.ColorType == PNG_COLOR_TYPE_RGB ? 3
                        : H.ColorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
  const uint64_t LRawRow = 1 + (uint64_t(H.Width) * uint64_t(H.BitDepth) * uint64_t(LChannels) + 7) / 8;
  if (LRawRow * H.Height / 1032 > S.Size - S.Pos) throw Exception("Invalid PNG picture: the picture data is cut short");

  const bool LColor = (H.ColorType & PNG_COLOR_MASK_COLOR) != 0;
  const bool LIndexed = H.ColorType == PNG_COLOR_TYPE_PALETTE || !LColor;
  int LDepth = H.BitDepth == 16 ? 8 : H.BitDepth;  // rows as libpng delivers them
  uint8_t LBits;
  if (LIndexed) LBits = uint8_t(LDepth == 2 ? 4 : LDepth);
  else LBits = H.ColorType == PNG_COLOR_TYPE_RGB_ALPHA ? 32 : 24;
  TCvPicture LPicture(int32_t(H.Width), int32_t(H.Height), LBits);

  const size_t LExpected = LIndexed ? (size_t(H.Width) * LDepth + 7) / 8 : size_t(H.Width) * (LBits / 8);
  if (H.RowBytes != LExpected) RaiseInternalError();

  auto& LPalette = LPicture.Palette();
  if (H.ColorType == PNG_COLOR_TYPE_PALETTE) {
    if (H.PaletteCount == 0) throw Exception("Invalid PNG picture: the palette is missing");
    for (int I = 0; I < H.PaletteCount; ++I) LPalette.push_back({H.Palette[I].red, H.Palette[I].green, H.Palette[I].blue});
  } else if (!LColor) {
    const int LLevels = 1 << LDepth;
    for (int I = 0; I < LLevels; ++I) {
      const uint8_t V = uint8_t(I * 255 / (LLevels - 1));
      LPalette.push_back({V, V, V});
    }
  }

  std::vector<png_bytep> LRows(H.Height);
  for (png_uint_32 Y = 0; Y < H.Height; ++Y) LRows[Y] = LPicture.ScanLine(int32_t(Y));
  if (!PngReadRowsStage(S, LRows.data())) PngFault(S);
  if (LDepth == 2)
    for (int32_t Y = 0; Y < LPicture.Height(); ++Y) Widen2To4(LPicture.ScanLine(Y), LPicture.Width());
  return LPicture;
}

namespace {

void PngWriteFn(png_structp APng, png_bytep AData, size_t ACount) {
  auto* S = static_cast<TPngState*>(png_get_io_ptr(APng));
  bool LFailed = false;
  try {
    S->Out->insert(S->Out->end(), AData, AData + ACount);
  } catch (...) {
    LFailed = true;
  }
  if (LFailed) png_error(APng, "out of memory");
}

void PngFlushFn(png_structp) {}

// Everything the write stage needs, prepared by the caller; trivially destructible.
struct TPngWriteJob {
  const TCvPictureView* Picture = nullptr;
  png_color Palette[256] = {};
  int PaletteCount = 0;
  int Level = 9;
  png_text Text = {};
  bool HasText = false;
  png_bytepp Rows = nullptr;
};

bool PngWriteStage(TPngState& S, TPngWriteJob& J) {
  if (setjmp(png_jmpbuf(S.Png))) return false;
  const TCvPictureView& P = *J.Picture;
  png_set_write_fn(S.Png, &S, PngWriteFn, PngFlushFn);
  png_set_compression_level(S.Png, J.Level);
  const bool LIndexed = P.BitsPerPixel <= 8;
  png_set_IHDR(S.Png, S.Info, png_uint_32(P.Width), png_uint_32(P.Height), LIndexed ? P.BitsPerPixel : 8,
               LIndexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (LIndexed) png_set_PLTE(S.Png, S.Info, J.Palette, J.PaletteCount);
  if (J.HasText) png_set_text(S.Png, S.Info, &J.Text, 1);
  png_write_info(S.Png, S.Info);
  if (!LIndexed) png_set_bgr(S.Png);
  png_write_image(S.Png, J.Rows);
  png_write_end(S.Png, S.Info);
  return true;
}

struct TPngWriteGuard {
  TPngState& S;
  ~TPngWriteGuard() { png_destroy_write_struct(&S.Png, S.Info ? &S.Info : nullptr); }
};

}  // namespace

std::vector<uint8_t> EncodePng(const TCvPictureView& APicture, int ALevel, std::string_view AKey,
                               std::string_view AText) {
  const int LBits = APicture.BitsPerPixel;
  if (LBits != 1 && LBits != 4 && LBits != 8 && LBits != 24)
    throw Exception("PNG pictures are written with 1, 4, 8 or 24 bits per pixel");
  CheckPictureSize(APicture.Width, APicture.Height);
  if (ALevel < 0 || ALevel > 9) throw Exception("The PNG compression level must be 0..9");
  if (AKey.size() > 79) throw Exception("The PNG text key is longer than 79 characters");
  TPngWriteJob J;
  J.Picture = &APicture;
  J.Level = ALevel;
  if (LBits <= 8) {
    if (APicture.Palette.empty() || APicture.Palette.size() > (size_t(1) << LBits))
      throw Exception("The palette does not fit a " + std::to_string(LBits) + "-bit PNG picture");
    J.PaletteCount = int(APicture.Palette.size());
    for (int I = 0; I < J.PaletteCount; ++I)
      J.Palette[I] = {APicture.Palette[I].R, APicture.Palette[I].G, APicture.Palette[I].B};
  }
  // libpng wants writable C strings for the text chunk.
  std::string LKey(AKey), LText(AText);
  if (!LKey.empty()) {
    J.HasText = true;
    J.Text.compression = PNG_TEXT_COMPRESSION_NONE;
    J.Text.key = LKey.data();
    J.Text.text = LText.data();
    J.Text.text_length = LText.size();
  }
  std::vector<png_bytep> LRows(size_t(APicture.Height));
  for (int32_t Y = 0; Y < APicture.Height; ++Y) LRows[size_t(Y)] = const_cast<png_bytep>(APicture.ScanLine(Y));
  J.Rows = LRows.data();

  std::vector<uint8_t> LOut;
  TPngState S;
  S.Out = &LOut;
  S.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &S, PngErrorFn, PngWarningFn);
  if (!S.Png) throw std::bad_alloc();
  TPngWriteGuard LGuard{S};
  S.Info = png_create_info_struct(S.Png);
  if (!S.Info) throw std::bad_alloc();
  if (!PngWriteStage(S, J)) throw Exception(std::string("Cannot write PNG picture: ") + S.Error);
  return LOut;
}
