#pragma once
// Small reader classes for the tests of the reader framework, registered in
// the global registry once per test program (RegisterTestReaders), in this
// order:
//   TTestThrowingReader  ".thr" files: a length field at 0 says where a 0x55
//                        marker is; a field pointing outside the file makes
//                        its Detect raise (content)
//   TTestScreenA         6912-byte files (exact size), ".scr" (extension)
//   TTestScreenB         the same evidence as A, registered after it
//   TTestCreateThrows    6912-byte files, but its constructor raises
//   TTestCompound        ".flash.scr" files of 6912 bytes (extension,
//                        compound extension, exact size)
//   TTestContent         files starting with "TCV!" (content)
// The two screen readers decode a simplified attribute screen: 6144 bytes of
// rows of 32 pixel bytes, then 768 attributes, one per 8 x 8 cell.
#include <memory>
#include <string>

#include "app/sources/CvSourceEngines.h"

namespace test_readers {

constexpr int32_t CvTestScreenSize = 6912;

class TTestThrowingReader : public TCvSourceEngine {
public:
  using TCvSourceEngine::TCvSourceEngine;
  static TCvDetectResult Detect(TCvLoadSource& ASource) {
    if (ASource.Extension() != ".thr") return {};
    const TCvByteView bytes = ASource.Bytes();
    return bytes.Byte(bytes.LongWord(0)) == 0x55 ? TCvDetectResult(TCvDetectFlag::Content) : TCvDetectResult();
  }
};

class TTestScreen : public TCvSourceEngine {
public:
  explicit TTestScreen(TCvLoadSource& ASource) : TCvSourceEngine(ASource) {
    FWidth = 256;
    FHeight = 192;
    FBits = 4;
    FDefaultExtension = ".scr";
    FPaletteType = SetZxSpectrumPaletteTypes();
    FPaletteVariants = std::make_shared<TCvPaletteVariantList>(TCvPaletteVariantList{"Normal", "Inverted"});
    FPaletteVariant = "Normal";
    FPixels = Source().Bytes().Sub(0, 6144);
    FAttributes = Source().Bytes().Sub(6144, 768);
  }
  static TCvDetectResult Detect(TCvLoadSource& ASource) {
    if (ASource.Size() != CvTestScreenSize) return {};
    TCvDetectResult result = TCvDetectFlag::ExactSize;
    if (ASource.Extension() == ".scr") result |= TCvDetectFlag::Extension;
    return result;
  }
  std::unique_ptr<TCvBitmap> Load() override {
    SetZxSpectrumPalette(FPaletteType == TCvPaletteType::ptPulsar ? 205 : 192);
    auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
    TCvByteView pixels = FPixels;
    for (int32_t y = 0; y < FHeight; ++y) {
      for (int32_t col = 0; col < 32; ++col) {
        int32_t paper, ink;
        DecodeZxAttribute(FAttributes[(y / 8) * 32 + col], paper, ink);
        if (FPaletteVariant == "Inverted") std::swap(paper, ink);
        PutInkPaperByte(*bitmap, pixels.TakeByte(), paper, ink, col, y, 8);
      }
    }
    return bitmap;
  }
  // One colour telling the variant and the palette type it was asked under.
  void SelectPaletteVariant(int32_t AIndex, TCvPalette256* APalette) override {
    APalette->Clear();
    APalette->AddRGB(uint8_t(AIndex), 0, FPaletteType == TCvPaletteType::ptPulsar ? 205 : 192);
  }

private:
  TCvByteView FPixels;
  TCvByteView FAttributes;
};

class TTestScreenA : public TTestScreen {
public:
  explicit TTestScreenA(TCvLoadSource& ASource) : TTestScreen(ASource) { FPlatformName = "Test A"; }
};

class TTestScreenB : public TTestScreen {
public:
  explicit TTestScreenB(TCvLoadSource& ASource) : TTestScreen(ASource) { FPlatformName = "Test B"; }
};

class TTestCreateThrows : public TCvSourceEngine {
public:
  explicit TTestCreateThrows(TCvLoadSource& ASource) : TCvSourceEngine(ASource) { RaiseInternalError(); }
  static TCvDetectResult Detect(TCvLoadSource& ASource) {
    return ASource.Size() == CvTestScreenSize ? TCvDetectResult(TCvDetectFlag::ExactSize) : TCvDetectResult();
  }
};

class TTestCompound : public TCvSourceEngine {
public:
  using TCvSourceEngine::TCvSourceEngine;
  static TCvDetectResult Detect(TCvLoadSource& ASource) {
    if (ASource.CompoundExtension() != ".flash" || ASource.Extension() != ".scr") return {};
    TCvDetectResult result = TCvDetectFlag::Extension | TCvDetectFlag::CompoundExtension;
    if (ASource.Size() == CvTestScreenSize) result |= TCvDetectFlag::ExactSize;
    return result;
  }
};

class TTestContent : public TCvSourceEngine {
public:
  using TCvSourceEngine::TCvSourceEngine;
  static TCvDetectResult Detect(TCvLoadSource& ASource) {
    return ASource.Bytes().Matches(0, "TCV!", 4) ? TCvDetectResult(TCvDetectFlag::Content) : TCvDetectResult();
  }
};

// Registers the readers above once for the whole test program.
inline void RegisterTestReaders() {
  static const bool registered = [] {
    RegisterSourceEngine(SourceEngineClass<TTestThrowingReader>("TTestThrowingReader"));
    RegisterSourceEngine(SourceEngineClass<TTestScreenA>("TTestScreenA"));
    RegisterSourceEngine(SourceEngineClass<TTestScreenB>("TTestScreenB"));
    RegisterSourceEngine(SourceEngineClass<TTestCreateThrows>("TTestCreateThrows"));
    RegisterSourceEngine(SourceEngineClass<TTestCompound>("TTestCompound"));
    RegisterSourceEngine(SourceEngineClass<TTestContent>("TTestContent"));
    return true;
  }();
  (void)registered;
}

// The class names of a candidate list, in rank order.
inline std::vector<std::string> CandidateNames(const TCvSourceEngineList& AList) {
  std::vector<std::string> result;
  for (int32_t i = 0; i < AList.GetCount(); ++i) result.push_back(AList.GetEngine(i)->PlatformName());
  return result;
}

}  // namespace test_readers
