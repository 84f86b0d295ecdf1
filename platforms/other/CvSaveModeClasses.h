#pragma once
// The writer mode classes of the other machines differ only in their mode
// name, their options class and whether they convert for themselves or
// inherit their family's conversion; one set of declarations serves them all.

#include <atomic>
#include <memory>
#include <string>

#include "app/dests/CvDestEngines.h"

// The conversion override, for a mode class that converts for itself.
#define CV_MODE_CONVERT_DECL                                                                                   \
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,             \
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2, \
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,               \
                                     TCvStreamListPtr& AStreams) const override;

// A mode class NAME of the family base BASE; the further arguments are added
// to its members (CV_MODE_CONVERT_DECL, or nothing to keep the base's
// conversion).
#define CV_MODE_CLASS(NAME, BASE, ...)                              \
  class NAME : public BASE {                                        \
  public:                                                           \
    std::string GetModeName() const override;                       \
    std::unique_ptr<TCvDestEngineOptions> CreateOptions() override; \
    __VA_ARGS__                                                     \
  };

// The mode name and options of a class declared by CV_MODE_CLASS.
#define CV_MODE_CLASS_OPS(NAME, MODE_NAME, OPTIONS)                 \
  std::string NAME::GetModeName() const { return MODE_NAME; }      \
  std::unique_ptr<TCvDestEngineOptions> NAME::CreateOptions() {    \
    return TCvDestEngineOptions::Create<OPTIONS>();                 \
  }
