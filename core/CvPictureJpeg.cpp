// JPEG through libjpeg-turbo. Its fatal errors leave by longjmp; as with
// libpng, every libjpeg call sits in a stage function with trivial locals that
// sets the jump target itself, and C++ objects live only in the caller.
#include <cstdio>
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>

#include "core/CvExceptions.h"
#include "core/CvPictureCodec.h"

namespace {

struct TJpegState {
  jpeg_decompress_struct Info;
  jpeg_error_mgr Err;
  jpeg_progress_mgr Progress;
  jmp_buf Jump;
  char Error[JMSG_LENGTH_MAX] = {};
};

void JpegErrorExit(j_common_ptr AInfo) {
  auto* S = reinterpret_cast<TJpegState*>(AInfo->client_data);
  (*AInfo->err->format_message)(AInfo, S->Error);
  std::longjmp(S->Jump, 1);
}

void JpegOutputMessage(j_common_ptr) {}

// A progressive file can hold thousands of tiny scans, each costing a pass
// over the whole coefficient buffer; real files have a dozen.
void JpegProgress(j_common_ptr AInfo) {
  constexpr long CMaxScans = 500;
  if (AInfo->is_decompressor) {
    auto* D = reinterpret_cast<j_decompress_ptr>(AInfo);
    if (D->input_scan_number > CMaxScans) {
      auto* S = reinterpret_cast<TJpegState*>(AInfo->client_data);
      std::snprintf(S->Error, sizeof S->Error, "more than %ld scans", CMaxScans);
      std::longjmp(S->Jump, 1);
    }
  }
}

struct TJpegHeader {
  JDIMENSION Width = 0;
  JDIMENSION Height = 0;
  int Components = 0;  // of the output: 1 gray, 3 BGR, 4 CMYK
  bool Inverted = false;
};

bool JpegHeaderStage(TJpegState& S, const uint8_t* AData, size_t ASize, TJpegHeader& H) {
  if (setjmp(S.Jump)) return false;
  jpeg_create_decompress(&S.Info);
  S.Info.client_data = &S;
  S.Info.progress = &S.Progress;
  // Keep the coefficient buffers of huge progressive pictures within reason.
  S.Info.mem->max_memory_to_use = 1024L * 1024 * 1024;
  jpeg_mem_src(&S.Info, AData, static_cast<unsigned long>(ASize));
  jpeg_read_header(&S.Info, TRUE);
  switch (S.Info.jpeg_color_space) {
    case JCS_GRAYSCALE: S.Info.out_color_space = JCS_GRAYSCALE; break;
    case JCS_CMYK:
    case JCS_YCCK: S.Info.out_color_space = JCS_CMYK; break;
    default: S.Info.out_color_space = JCS_EXT_BGR; break;
  }
  jpeg_calc_output_dimensions(&S.Info);
  H.Width = S.Info.output_width;
  H.Height = S.Info.output_height;
  H.Components = S.Info.out_color_components;
  H.Inverted = S.Info.saw_Adobe_marker;
  return true;
}

// Reads every row; CMYK rows go through AScratch and are turned into B, G, R.
bool JpegRowsStage(TJpegState& S, uint8_t* const* ARows, uint8_t* AScratch, bool AInverted) {
  if (setjmp(S.Jump)) return false;
  jpeg_start_decompress(&S.Info);
  const bool LCmyk = S.Info.out_color_space == JCS_CMYK;
  while (S.Info.output_scanline < S.Info.output_height) {
    uint8_t* D = ARows[S.Info.output_scanline];
    JSAMPROW LRow = LCmyk ? AScratch : D;
    jpeg_read_scanlines(&S.Info, &LRow, 1);
    if (!LCmyk) continue;
    for (JDIMENSION X = 0; X < S.Info.output_width; ++X, D += 3) {
      const uint8_t* P = AScratch + size_t(X) * 4;
      unsigned C = P[0], M = P[1], Y = P[2], K = P[3];
      if (!AInverted) C = 255 - C, M = 255 - M, Y = 255 - Y, K = 255 - K;
      // x / 255 of a product never lies halfway, so this rounds to nearest.
      D[0] = uint8_t((Y * K + 127) / 255);
      D[1] = uint8_t((M * K + 127) / 255);
      D[2] = uint8_t((C * K + 127) / 255);
    }
  }
  return true;
}

struct TJpegGuard {
  TJpegState& S;
  // Safe on a zeroed or half-made structure: it frees what the memory manager holds.
  ~TJpegGuard() { jpeg_destroy_decompress(&S.Info); }
};

}  // namespace

TCvPicture DecodeJpeg(std::span<const uint8_t> AData) {
  if (AData.size() < 3 || AData[0] != 0xFF || AData[1] != 0xD8 || AData[2] != 0xFF)
    throw Exception("Invalid JPEG picture: no JPEG signature");
  TJpegState S;
  std::memset(&S.Info, 0, sizeof S.Info);
  S.Info.err = jpeg_std_error(&S.Err);
  S.Err.error_exit = JpegErrorExit;
  S.Err.output_message = JpegOutputMessage;
  std::memset(&S.Progress, 0, sizeof S.Progress);
  S.Progress.progress_monitor = JpegProgress;
  // The error handler finds the state through client_data even before the
  // structure is created.
  S.Info.client_data = &S;
  TJpegGuard LGuard{S};

  TJpegHeader H;
  if (!JpegHeaderStage(S, AData.data(), AData.size(), H))
    throw Exception(std::string("Invalid JPEG picture: ") + S.Error);
  CheckPictureSize(H.Width, H.Height);
  if (H.Components != 1 && H.Components != 3 && H.Components != 4) RaiseInternalError();
  TCvPicture LPicture(int32_t(H.Width), int32_t(H.Height), H.Components == 1 ? 8 : 24);
  if (H.Components == 1)
    for (int I = 0; I < 256; ++I) LPicture.Palette().push_back({uint8_t(I), uint8_t(I), uint8_t(I)});

  std::vector<uint8_t*> LRows(H.Height);
  for (JDIMENSION Y = 0; Y < H.Height; ++Y) LRows[Y] = LPicture.ScanLine(int32_t(Y));
  std::vector<uint8_t> LScratch(H.Components == 4 ? size_t(H.Width) * 4 : 0);
  if (!JpegRowsStage(S, LRows.data(), LScratch.data(), H.Inverted))
    throw Exception(std::string("Invalid JPEG picture: ") + S.Error);
  return LPicture;
}
