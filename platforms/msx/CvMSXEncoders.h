#pragma once
// The YJK, YJK+YAE and YUV encoders of the V9958 and V9990: for every group
// of four pixels they search the shared chrominance pair and the four
// luminances (or YAE palette picks) with the least weighted linear error,
// write one code byte per pixel into an 8-bit raw screen and return the
// colours the hardware will show.
//
// The search is bounded by three range tables, one per coding, built once on
// first use on the job pool: for every 15-bit colour the J and K range of the
// codes that decode to it exactly (or, if none does, to its nearest
// decodable colours).
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/CvBitmap.h"
#include "core/CvDestEngineOptions.h"
#include "core/CvImage.h"
#include "core/CvPalette.h"
#include "core/CvPaletteRGB.h"
#include "platforms/msx/CvPlatformMSX.h"

namespace CvPlatformMSX {

// One table entry: bytes 0..2 a representative Y, J, K (the one with the
// smallest |J| + |K|, then smallest Y, J, K; the search never reads them),
// bytes 3..6 the J and K bounds, byte 7 zero.
struct TCvMSXRangeEntry {
  int8_t Y = 0, J = 0, K = 0;
  int8_t JMin = 0, JMax = 0, KMin = 0, KMax = 0;
  int8_t Reserved = 0;
};
static_assert(sizeof(TCvMSXRangeEntry) == 8);

using TCvMSXRangeTable = std::array<TCvMSXRangeEntry, 32768>;

// The 5-bit colour of code (Y, J, K) as the tables see it: YJK decodes
// G from K and B from the mix; YUV exchanges G and B.
int32_t DecodeYJK15(int32_t AY, int32_t AJ, int32_t AK);
int32_t DecodeYUV15(int32_t AY, int32_t AJ, int32_t AK);
// 15-bit colour index R shl 10 or G shl 5 or B.
constexpr int32_t Index15(int32_t R, int32_t G, int32_t B) { return (R << 10) | (G << 5) | B; }

// A table built afresh over Y = 0, AYStep, .. 31 with ADecode (the
// accessors below build each once and keep it).
std::unique_ptr<TCvMSXRangeTable> BuildMsxRangeTable(int32_t (*ADecode)(int32_t, int32_t, int32_t), int32_t AYStep);
// Y 0..31 with YJK decoding, Y even with YJK decoding, Y 0..31 with YUV decoding.
const TCvMSXRangeTable& MsxYJKTable();
const TCvMSXRangeTable& MsxYJKPTable();
const TCvMSXRangeTable& MsxYUVTable();

// The state the three encoder images share; one image serves one conversion.
class TCvMSXEncoderImage : public TCvImage {
public:
  TCvMSXEncoderImage(const TBitmap32& ABitmap, TCvDestEngineOptions* AOptions);
  ~TCvMSXEncoderImage() override;

  // Rows AFirst..ALast; public for the jobs.
  void ConvertRows(int32_t AFirst, int32_t ALast);

protected:
  enum class TMode : uint8_t { YJK, YJKEven, YJKYAE, YUV };
  // Pre-dithers to 15 bits, runs the rows (inline or on the pool) and
  // returns the preview; AProgressSet false leaves the progress to the caller.
  std::unique_ptr<TCvBitmap24> RunEncoder(const std::atomic<bool>* ACancel, TCvDestProgress* AProgress,
                                          TCvDestEngineOptions& AOptions, TCvMSXScreen8& AScreen, TMode AMode);
  void Prepare15(const std::atomic<bool>* ACancel, TCvDestEngineOptions& AOptions);
  void RunPass();

  TCvColor FOutsideColor{};
  const std::atomic<bool>* FCancel = nullptr;
  TCvDestProgress* FProgress = nullptr;
  TCvBitmap24* FPreview = nullptr;
  TCvMSXScreen8* FScreen = nullptr;
  std::unique_ptr<TCvPaletteRGB> FPalette15;
  TMode FMode = TMode::YJK;
  const TCvMSXRangeTable* FTable = nullptr;
  // The linear value of each 5-bit level, per channel, from the 15-bit palette.
  std::array<std::array<double, 32>, 3> FLevelLin{};
  // YJK+YAE only: the working palette and, per row, the errors the row adds
  // to the error table (summed in row order after the pass, so the table does
  // not depend on how the rows were split between threads).
  const TCvPalette256* FWorking = nullptr;
  std::vector<std::vector<std::pair<int32_t, double>>> FRowErrors;
};

class TCvYJKImage : public TCvMSXEncoderImage {
public:
  using TCvMSXEncoderImage::TCvMSXEncoderImage;
  // YJK codes, Y 0..31.
  std::unique_ptr<TCvBitmap24> Convert(const std::atomic<bool>* ACancel, TCvDestProgress* AProgress,
                                       TCvDestEngineOptions& AOptions, TCvMSXScreen8& AScreen);
};

class TCvYUVImage : public TCvMSXEncoderImage {
public:
  using TCvMSXEncoderImage::TCvMSXEncoderImage;
  // YUV codes, Y 0..31.
  std::unique_ptr<TCvBitmap24> Convert(const std::atomic<bool>* ACancel, TCvDestProgress* AProgress,
                                       TCvDestEngineOptions& AOptions, TCvMSXScreen8& AScreen);
};

class TCvYJKYAEImage : public TCvMSXEncoderImage {
public:
  using TCvMSXEncoderImage::TCvMSXEncoderImage;
  // YJK codes with even Y only: every byte has the YAE bit clear.
  std::unique_ptr<TCvBitmap24> ConvertYJK(const std::atomic<bool>* ACancel, TCvDestProgress* AProgress,
                                          TCvDestEngineOptions& AOptions, TCvMSXScreen8& AScreen);
  // YJK+YAE codes with a 16-colour palette optimised over up to 16 passes,
  // left in the options' main palette. A fixed palette of more than 16
  // colours raises an error: the YAE code holds a 4-bit index.
  std::unique_ptr<TCvBitmap24> ConvertYJKYAE(const std::atomic<bool>* ACancel, TCvDestProgress* AProgress,
                                             TCvDestEngineOptions& AOptions, TCvMSXScreen8& AScreen);
  // Passes run by the last ConvertYJKYAE.
  int32_t PassCount() const { return FPassCount; }
  // The error table of the last pass, indexed like the range tables.
  const std::vector<double>& ErrorTable() const { return FErrors; }

private:
  int32_t FPassCount = 0;
  std::vector<double> FErrors;
};

}  // namespace CvPlatformMSX
