#pragma once
// The Agat writers and their output: the .fil stream, which knows its
// header and trailer and puts the saved file name into the header, and the
// engines of the thirteen screen modes with their options and screens.
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "app/dests/CvDestEngines.h"
#include "core/CvBitmap.h"
#include "core/CvDestEngineOptions.h"
#include "core/CvImage.h"
#include "core/CvPalette.h"
#include "core/CvPaletteRGB.h"
#include "core/CvStream.h"

namespace CvSavePlatformAgat {

// A complete .fil file (header, data, trailer) in memory. Its extension is
// the one it was made with: "fil", or "0.fil" and "1.fil" for the frames of
// a two-frame picture.
class TCvFilStream : public TCvStream {
public:
  explicit TCvFilStream(std::string AExtension) : TCvStream(std::move(AExtension)) {}

  // A fresh file of ADataSize zero data bytes with its header and trailer.
  void InitFil(int32_t ADataSize, uint8_t AMode, uint8_t AFlags, std::string_view AComment);
  // The first header byte and the first trailer byte (the stream must hold
  // a whole file: "Internal error" otherwise).
  uint8_t* GetHeader();
  uint8_t* GetTrailer();
  // The name without its last extension (PIC.0 of PIC.0.fil), cut to 30
  // characters, in Agat codes over the front of the name field.
  void SetFileName(const std::string& AFileName) override;
};

}  // namespace CvSavePlatformAgat

// ---------------------------------------------------------------------------
// The Agat writers: thirteen screen modes, each writing a .fil file; the
// two-frame modes also write each frame beside it ("0.fil", "1.fil").

namespace CvSavePlatformAgat {

// ---------------------------------------------------------------------------
// Screens: write-only views over the data area of a .fil stream. Lines are
// ALineBytes apart; an interleaved screen holds the even lines in its first
// half. A two-frame view gets the pair code c = i * N + j and writes i into
// the first frame and j into the second, AFrameBytes further.
class TCvAgatScreen : public TCvBitmapData {
public:
  TCvAgatScreen(int32_t AWidth, int32_t AHeight, std::span<uint8_t> AData, int32_t ABits, bool AInterleaved,
                int32_t APairBase = 0, int32_t AFrameBytes = 0);
  int32_t GetPixel(int32_t, int32_t) const override { return 0; }
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
  int32_t PairBase() const { return FPairBase; }
  // The N the two-frame dithering splits its pair codes by.
  void SetPairBase(int32_t AValue);

protected:
  // One value at physical column X of line Y of the frame AFrameOffset bytes in.
  void PutValue(size_t AFrameOffset, int32_t X, int32_t Y, int32_t AValue);

private:
  int32_t FBits;
  bool FInterleaved;
  int32_t FPairBase;
  int32_t FFrameBytes;
};

// 64 x 64 and 128 x 128, 16 colours: plain rows.
class TCvAgat4BitScreen : public TCvAgatScreen {
public:
  TCvAgat4BitScreen(int32_t AWidth, int32_t AHeight, std::span<uint8_t> AData)
      : TCvAgatScreen(AWidth, AHeight, AData, 4, false) {}
};
class TCvAgat7Engine128x256Screen : public TCvAgatScreen {
public:
  explicit TCvAgat7Engine128x256Screen(std::span<uint8_t> AData) : TCvAgatScreen(128, 256, AData, 4, true) {}
};
class TCvAgat9Engine256x256Screen : public TCvAgatScreen {
public:
  explicit TCvAgat9Engine256x256Screen(std::span<uint8_t> AData) : TCvAgatScreen(256, 256, AData, 2, true) {}
};
class TCvAgat9Engine512x256Screen : public TCvAgatScreen {
public:
  explicit TCvAgat9Engine512x256Screen(std::span<uint8_t> AData) : TCvAgatScreen(512, 256, AData, 1, true) {}
};
class TCvAgat7Engine256x256Screen : public TCvAgatScreen {
public:
  explicit TCvAgat7Engine256x256Screen(std::span<uint8_t> AData) : TCvAgatScreen(256, 256, AData, 1, false) {}
};

// The band mode: colours of odd bands (four lines each) are 8..15, and
// every band has its own 8 colours behind the pixels.
class TCvAgat7_128x128PCHGScreen : public TCvAgatScreen {
public:
  explicit TCvAgat7_128x128PCHGScreen(std::span<uint8_t> AData);
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
  // The level indexes in AColors of APalette's entries (at most 8) as the
  // palette of band ABand.
  void SetBandPalette(int32_t ABand, const TCvPaletteRGB& AColors, const TCvPalette256& APalette);

private:
  std::span<uint8_t> FData;
};

// ---------------------------------------------------------------------------
// Options: every Agat picture has its native size.
class TCvAgat7Engine64x64Options : public TCvDestFixedSizeEngineOptions {
public:
  explicit TCvAgat7Engine64x64Options(bool AGigascreen = false);
  uint64_t GetDefaultSize() const override { return CvMakePair(64, 64); }
  void UpdatePalette() override;
  bool Gigascreen() const { return FGigascreen; }
  int32_t MixSize() const { return FMixSize; }

protected:
  bool FGigascreen;
  int32_t FMixSize = 16;
};
class TCvAgat7Engine64x64ExOptions : public TCvAgat7Engine64x64Options {
public:
  TCvAgat7Engine64x64ExOptions() : TCvAgat7Engine64x64Options(true) {}
};
class TCvAgat7Engine128x128Options : public TCvAgat7Engine64x64Options {
public:
  using TCvAgat7Engine64x64Options::TCvAgat7Engine64x64Options;
  uint64_t GetDefaultSize() const override { return CvMakePair(128, 128); }
};
class TCvAgat7Engine128x128ExOptions : public TCvAgat7Engine64x64ExOptions {
public:
  uint64_t GetDefaultSize() const override { return CvMakePair(128, 128); }
};
class TCvAgat7_128x128PCHGOptions : public TCvAgat7Engine128x128Options {
public:
  // The main palette is the colours the conversion used.
  void UpdatePalette() override {}
};
class TCvAgat7Engine128x256Options : public TCvAgat7Engine64x64Options {
public:
  explicit TCvAgat7Engine128x256Options(bool AGigascreen = false);
  uint64_t GetDefaultSize() const override { return CvMakePair(128, 256); }
};
class TCvAgat7Engine128x256ExOptions : public TCvAgat7Engine128x256Options {
public:
  TCvAgat7Engine128x256ExOptions() : TCvAgat7Engine128x256Options(true) {}
};
class TCvAgat7Engine256x256Options : public TCvAgat7Engine64x64Options {
public:
  TCvAgat7Engine256x256Options();
  uint64_t GetDefaultSize() const override { return CvMakePair(256, 256); }
};
class TCvAgat9Engine256x256Options : public TCvAgat7Engine64x64Options {
public:
  explicit TCvAgat9Engine256x256Options(bool AGigascreen = false);
  uint64_t GetDefaultSize() const override { return CvMakePair(256, 256); }
};
class TCvAgat9Engine256x256ExOptions : public TCvAgat9Engine256x256Options {
public:
  TCvAgat9Engine256x256ExOptions() : TCvAgat9Engine256x256Options(true) {}
};
class TCvAgat9Engine512x256Options : public TCvAgat9Engine256x256Options {
public:
  TCvAgat9Engine512x256Options();
  uint64_t GetDefaultSize() const override { return CvMakePair(512, 256); }
};

// The flags byte of the 4-bit and of the 2-bit modes for a palette type.
uint8_t AgatFlags4(TCvPaletteType AType);
uint8_t AgatFlags2(TCvPaletteType AType);

// ---------------------------------------------------------------------------
// The band mode's working image: the colours it used, until more than 729.
class TCvAgat7_128x128PCHGImage : public TCvImage {
public:
  using TCvImage::TCvImage;
  // Dithers band by band, each band to its own 8 of the 4096 colours; the
  // result shows the chosen colours.
  std::unique_ptr<TCvBitmap24> Convert(const std::atomic<bool>* ACancel, TCvDestEngineOptions& AOptions,
                                       TCvAgat7_128x128PCHGScreen& AScreen);
  const TCvPalette256* UsedColors() const { return FUsedColors.get(); }

private:
  std::unique_ptr<TCvPalette256> FUsedColors;
};

// ---------------------------------------------------------------------------
// Engines
using TCvAgatStreamListPtr = std::unique_ptr<TCvStreamList>;

class TCvAgatEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "Agat"; }
  // A fresh single-frame file of the mode in AStream and the view over its
  // data (null in the two-frame engines, whose frame files need no view).
  virtual std::unique_ptr<TCvAgatScreen> CreateScreen(TCvFilStream& AStream,
                                                      const TCvDestEngineOptions& AOptions) const = 0;
  // The two-frame file and its view; null in the single-frame engines.
  virtual std::unique_ptr<TCvAgatScreen> CreateGigaScreen(TCvFilStream&, const TCvDestEngineOptions&) const {
    return nullptr;
  }

protected:
  std::unique_ptr<TCvBitmap> ConvertMono(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                         TCvDestEngineOptions& AOptions, TCvAgatStreamListPtr& AStreams) const;
  std::unique_ptr<TCvBitmap> ConvertMonoGigascreen(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                   TCvDestEngineOptions& AOptions,
                                                   TCvAgatStreamListPtr& AStreams) const;
  // The two-frame file with its view, and its frame files as sub-streams.
  std::unique_ptr<TCvAgatScreen> CreateGigaStreams(const TCvDestEngineOptions& AOptions,
                                                   TCvAgatStreamListPtr& AStreams, TCvFilStream*& AMain,
                                                   TCvFilStream*& AFrame0, TCvFilStream*& AFrame1) const;
};

#define CV_AGAT_ENGINE(NAME, PARENT)                                                                          \
  class NAME : public PARENT {                                                                                \
  public:                                                                                                     \
    std::string GetModeName() const override;                                                                 \
    int32_t GetPreviewZoom() const override;                                                                  \
    std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;                                          \
    std::unique_ptr<TCvAgatScreen> CreateScreen(TCvFilStream& AStream,                                        \
                                                const TCvDestEngineOptions& AOptions) const override;         \
    std::unique_ptr<TCvAgatScreen> CreateGigaScreen(TCvFilStream& AStream,                                    \
                                                    const TCvDestEngineOptions& AOptions) const override;     \
    std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,         \
                                       const TCvPalette256* ASourcePalette1,                                 \
                                       const TCvPalette256* ASourcePalette2, TCvDestEngineOptions* AOptions, \
                                       TCvDestProgress* AProgress, TCvAgatStreamListPtr& AStreams) const override; \
  };

CV_AGAT_ENGINE(TCvAgat9Engine512x256, TCvAgatEngine)
CV_AGAT_ENGINE(TCvAgat9Engine512x256Ex, TCvAgatEngine)
CV_AGAT_ENGINE(TCvAgat9Engine256x256, TCvAgatEngine)
CV_AGAT_ENGINE(TCvAgat9Engine256x256Ex, TCvAgatEngine)
CV_AGAT_ENGINE(TCvAgat7Engine256x256, TCvAgatEngine)
CV_AGAT_ENGINE(TCvAgat7Engine256x256Ex, TCvAgatEngine)
CV_AGAT_ENGINE(TCvAgat7Engine64x64, TCvAgatEngine)
CV_AGAT_ENGINE(TCvAgat7Engine64x64Ex, TCvAgatEngine)
CV_AGAT_ENGINE(TCvAgat7Engine128x256, TCvAgat7Engine64x64)
CV_AGAT_ENGINE(TCvAgat7Engine128x256Ex, TCvAgat7Engine64x64Ex)
CV_AGAT_ENGINE(TCvAgat7Engine128x128, TCvAgat7Engine64x64)
CV_AGAT_ENGINE(TCvAgat7Engine128x128Ex, TCvAgat7Engine64x64Ex)
CV_AGAT_ENGINE(TCvAgat7Engine128x128PCHG, TCvAgat7Engine128x128)

#undef CV_AGAT_ENGINE

// Files the thirteen Agat writers in their mode order.
void RegisterAgatDestEngines();

}  // namespace CvSavePlatformAgat
