#pragma once
// The UKNC writer: 640 x 288 (or less) in three bit planes. With the eight
// fixed colours it writes the PCX file of the machine's paint program; with
// the sixteen-colour kind (eight of the full and half-intensity colours) it
// converts for the preview only.
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/dests/CvDestEngines.h"
#include "core/CvBitmap.h"
#include "core/CvStream.h"
#include "platforms/eastern/CvPlatformUKNC.h"

namespace CvSavePlatformUKNC {

class TCvUKNC640EngineOptions : public TCvDestEngineOptions {
public:
  TCvUKNC640EngineOptions();
  uint64_t GetMaxSize() const override { return CvMakePair(640, 288); }
  uint64_t GetDefaultSize() const override { return CvMakePair(640, 288); }
  void UpdatePalette() override;
};

// Holds the plane bytes ahead of the TCvScreen4 that addresses them.
struct TCvUKNCScreenBytes {
  explicit TCvUKNCScreenBytes(size_t ASize) : FBytes(ASize, 0) {}
  std::vector<uint8_t> FBytes;
};

// Lines of three plane lines (pixel bits 0, 1, 2) of B bytes, the leftmost
// pixel in bit 0; with the mono flag every lit pixel is white (7).
class TCvUKNC640PCXScreen : private TCvUKNCScreenBytes, public TCvScreen4 {
public:
  TCvUKNC640PCXScreen(int32_t AWidth, int32_t AHeight, bool AMono);
  int32_t GetPixel(int32_t, int32_t) const override { return 0; }
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
  // The header, then every plane line packed by itself.
  void SaveToStream(TCvStream& AStream) const;

private:
  CvPlatformUKNC::TCvUKNCPcxHeader FHeader{};
  int32_t FLineBytes;
  bool FMono;
};

// PCX run-length coding of one plane line: a byte below $C0 stands for
// itself, $C0 + n (1..63) repeats the byte behind it n times.
void PackUKNCPlaneLine(std::span<const uint8_t> ALine, TCvStream& AStream);

class TCvUKNC640Engine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "UKNC"; }
  std::string GetModeName() const override { return "640x288x3"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
  // The eight-colour conversions write the PCX file.
  virtual bool WritesPcx() const { return true; }
};

}  // namespace CvSavePlatformUKNC

// Files the UKNC writer.
void RegisterUKNCDestEngines();
