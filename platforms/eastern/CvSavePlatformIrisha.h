#pragma once
// The Irisha writers: black-and-white pictures of 320 x 200 or 640 x 200
// pixels, saved as plain 1-bit dumps of the screen (".pic").
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "app/dests/CvDestEngines.h"
#include "core/CvBitmap.h"
#include "core/CvStream.h"

namespace CvSavePlatformIrisha {

// Rows top down, the leftmost pixel in bit 7, a set bit white.
class TCvIrishaScreen : public TCvScreen1 {
public:
  using TCvScreen1::TCvScreen1;
};

class TCvIrisha320EngineOptions : public TCvDestEngineOptions {
public:
  TCvIrisha320EngineOptions();
  void SetWidth(int32_t) override {}
  void SetHeight(int32_t) override {}
  uint64_t GetDefaultSize() const override { return CvMakePair(320, 200); }
};

class TCvIrisha640EngineOptions : public TCvDestEngineOptions {
public:
  TCvIrisha640EngineOptions();
  void SetWidth(int32_t) override {}
  void SetHeight(int32_t) override {}
  uint64_t GetDefaultSize() const override { return CvMakePair(640, 200); }
};

class TCvIrishaEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "Irisha"; }
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;

protected:
  // The bytes of the mode's ".pic" file.
  virtual int32_t FileSize() const = 0;
};

class TCvIrisha320Engine : public TCvIrishaEngine {
public:
  std::string GetModeName() const override { return "320x200x1"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;

protected:
  int32_t FileSize() const override { return 8000; }
};

class TCvIrisha640Engine : public TCvIrishaEngine {
public:
  std::string GetModeName() const override { return "640x200x1"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;

protected:
  int32_t FileSize() const override { return 16000; }
};

}  // namespace CvSavePlatformIrisha

// Files the Irisha writers, 320 before 640.
void RegisterIrishaDestEngines();
