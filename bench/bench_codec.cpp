// Decoding a full-HD photograph as PNG and as JPEG. The files are made here:
// the shared astronaut picture scaled to 1920 x 1080 (a synthetic gradient
// when it is missing), then written with our PNG encoder and with libjpeg.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

#include "bench/BenchPhoto.h"
#include "core/CvPictureCodec.h"
#include "platform/CvResampler.h"

namespace {

TBitmap32 FullHd() {
  return BenchPhoto(1920, 1080);
}

// Copies each pixel into a 24-bit picture as three bytes in blue, green, red order at offset X * 3
// of its scanline, the order the JPEG writer below declares with JCS_EXT_BGR.
TCvPicture ToPicture24(const TBitmap32& B) {
  TCvPicture P(B.Width(), B.Height(), 24);
  for (int32_t Y = 0; Y < B.Height(); ++Y)
    for (int32_t X = 0; X < B.Width(); ++X) {
      const TColor32 C = B.GetPixel(X, Y);
      uint8_t* D = P.ScanLine(Y) + X * 3;
      D[0] = BlueComponent(C), D[1] = GreenComponent(C), D[2] = RedComponent(C);
    }
  return P;
}

// Compresses the picture with libjpeg into a buffer that jpeg_mem_dest allocates, one scanline at
// a time, at quality 90 with the library defaults otherwise.
std::vector<uint8_t> Jpeg(const TCvPicture& P) {
  jpeg_compress_struct C;
  jpeg_error_mgr E;
  C.err = jpeg_std_error(&E);
  jpeg_create_compress(&C);
  unsigned char* LBuffer = nullptr;
  unsigned long LSize = 0;
  jpeg_mem_dest(&C, &LBuffer, &LSize);
  C.image_width = JDIMENSION(P.Width());
  C.image_height = JDIMENSION(P.Height());
  C.input_components = 3;
  C.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&C);
  jpeg_set_quality(&C, 90, TRUE);
  jpeg_start_compress(&C, TRUE);
  while (C.next_scanline < C.image_height) {
    // libjpeg takes non-const row pointers, so the picture's row is cast here.
    JSAMPROW Row = const_cast<JSAMPROW>(P.ScanLine(int32_t(C.next_scanline)));
    jpeg_write_scanlines(&C, &Row, 1);
  }
  jpeg_finish_compress(&C);
  // The bytes are copied out before the compressor is destroyed and the buffer is freed with
  // std::free.
  std::vector<uint8_t> Out(LBuffer, LBuffer + LSize);
  jpeg_destroy_compress(&C);
  std::free(LBuffer);
  return Out;
}

// Built once and shared by both benchmarks, so scaling and conversion stay out of every timing.
const TCvPicture& Picture() {
  static const TCvPicture P = ToPicture24(FullHd());
  return P;
}

void BM_DecodePng1920x1080(benchmark::State& AState) {
  // Encoding at level 6 happens before the loop, so only DecodePng is timed.
  const std::vector<uint8_t> F = EncodePng(Picture().View(), 6);
  for (auto _ : AState) benchmark::DoNotOptimize(DecodePng(F));
  // The file size is reported in KiB; for example, 1048576 bytes shows as 1024.
  AState.counters["file_kB"] = double(F.size()) / 1024;
}
BENCHMARK(BM_DecodePng1920x1080)->Unit(benchmark::kMillisecond);

void BM_DecodeJpeg1920x1080(benchmark::State& AState) {
  const std::vector<uint8_t> F = Jpeg(Picture());
  for (auto _ : AState) benchmark::DoNotOptimize(DecodeJpeg(F));
  AState.counters["file_kB"] = double(F.size()) / 1024;
}
BENCHMARK(BM_DecodeJpeg1920x1080)->Unit(benchmark::kMillisecond);

}  // namespace
