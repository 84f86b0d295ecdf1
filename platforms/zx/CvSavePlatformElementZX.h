#pragma once
// The writers of the platform "EleMeNt ZX/MB03+": the standard screen and
// the 512 x 192 HRC screen (one attribute per 8 x 4 cell), their two-frame
// ("gigascreen") variants, where every pixel shows the average of its colour
// in two frames, and their two-layer ("KLayer") variants, where a second
// screen lays a third colour per cell over the first. The HRC engines reuse
// the 256 x 192 converters and change only the screens they make.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/dests/CvDestEngines.h"
#include "core/CvBitmap.h"
#include "core/CvPalette.h"
#include "platforms/zx/CvPlatformElementZX.h"
#include "platforms/zx/CvSavePlatformZXCommon.h"
#include "reduction/CvCellImage.h"
#include "reduction/CvCellPalette.h"

namespace CvSavePlatformElementZX {

using CvPlatformElementZX::TCvElementZXLayout;

// ---------------------------------------------------------------------------
// Screens over a stream's bytes. While Mirrored is set, column X means
// Width - 1 - X and cell column C means Columns - 1 - C. A set bit is ink.

// One frame, or two frames one after the other (the second frame through
// the ...2 operations). Reading answers 0 unless AReadable.
class TCvElementZXCellScreen : public TCvCellGigaScreen {
public:
  TCvElementZXCellScreen(const TCvElementZXLayout& ALayout, std::span<uint8_t> ABuffer, bool AReadable);

  int32_t GetPixel(int32_t X, int32_t Y) const override { return ReadPixel(0, X, Y); }
  void SetPixel(int32_t X, int32_t Y, int32_t AInk) override { WritePixel(0, X, Y, AInk); }
  int32_t GetAttr(int32_t ACellX, int32_t ACellY) const override { return ReadAttr(0, ACellX, ACellY); }
  void SetAttr(int32_t ACellX, int32_t ACellY, int32_t AValue) override { WriteAttr(0, ACellX, ACellY, AValue); }
  int32_t GetPixel2(int32_t X, int32_t Y) const override { return ReadPixel(1, X, Y); }
  void SetPixel2(int32_t X, int32_t Y, int32_t AInk) override { WritePixel(1, X, Y, AInk); }
  int32_t GetAttr2(int32_t ACellX, int32_t ACellY) const override { return ReadAttr(1, ACellX, ACellY); }
  void SetAttr2(int32_t ACellX, int32_t ACellY, int32_t AValue) override { WriteAttr(1, ACellX, ACellY, AValue); }

  const TCvElementZXLayout& Layout() const { return FLayout; }

private:
  int32_t ReadPixel(int32_t AFrame, int32_t X, int32_t Y) const;
  void WritePixel(int32_t AFrame, int32_t X, int32_t Y, int32_t AInk);
  int32_t ReadAttr(int32_t AFrame, int32_t ACellX, int32_t ACellY) const;
  void WriteAttr(int32_t AFrame, int32_t ACellX, int32_t ACellY, int32_t AValue);
  size_t AttrAt(int32_t AFrame, int32_t ACellX, int32_t ACellY) const;

  TCvElementZXLayout FLayout;
  bool FReadable;
};

// "scr": one standard frame.
class TCvElementZXSCRScreen : public TCvElementZXCellScreen {
public:
  explicit TCvElementZXSCRScreen(std::span<uint8_t> ABuffer);
};
// "hrc": one HRC frame.
class TCvElementZXHRCScreen : public TCvElementZXCellScreen {
public:
  explicit TCvElementZXHRCScreen(std::span<uint8_t> ABuffer);
};
// "gsc": two standard frames, both readable.
class TCvElementZXSCRGigaScreen : public TCvElementZXCellScreen {
public:
  explicit TCvElementZXSCRGigaScreen(std::span<uint8_t> ABuffer);
};
// "hgs": two HRC frames; reads answer 0.
class TCvElementZXHRCGigaScreen : public TCvElementZXCellScreen {
public:
  explicit TCvElementZXHRCGigaScreen(std::span<uint8_t> ABuffer);
};
// "skl": layer 0, then layer 1 (the key byte follows); reads answer 0.
class TCvElementZXSCRLayerScreen : public TCvElementZXCellScreen {
public:
  explicit TCvElementZXSCRLayerScreen(std::span<uint8_t> ABuffer);
};
// "hkl": the same over HRC layers.
class TCvElementZXHRCSCRLayereen : public TCvElementZXCellScreen {
public:
  explicit TCvElementZXHRCSCRLayereen(std::span<uint8_t> ABuffer);
};

// Two-level gray over two frames: pixel value bit 1 goes to frame 0, bit 0
// to frame 1. Both attribute areas are filled with 7 for "Dark only", else
// with 71 (bright). Reads answer 0.
class TCvElementZXGigaGrayScreen : public TCvScreen2 {
public:
  TCvElementZXGigaGrayScreen(const TCvElementZXLayout& ALayout, std::span<uint8_t> ABuffer,
                             TCvColorUsage AColorUsage);
  int32_t GetPixel(int32_t, int32_t) const override { return 0; }
  void SetPixel(int32_t X, int32_t Y, int32_t AValue) override;

private:
  TCvElementZXLayout FLayout;
};
class TCvElementZXSCRGigaGrayScreen : public TCvElementZXGigaGrayScreen {
public:
  TCvElementZXSCRGigaGrayScreen(std::span<uint8_t> ABuffer, TCvColorUsage AColorUsage);
};
class TCvElementZXHRCGigaGrayScreen : public TCvElementZXGigaGrayScreen {
public:
  TCvElementZXHRCGigaGrayScreen(std::span<uint8_t> ABuffer, TCvColorUsage AColorUsage);
};

// ---------------------------------------------------------------------------
// Options: fixed native size, colour mode, the 16 base colours (black and
// white in palette mode 0).

class TCvElementZXSCREngineOptions : public CvSavePlatformZxSpectrumCommon::TCvZxSpectrumEngineOptions {
public:
  TCvElementZXSCREngineOptions();
  void UpdatePalette() override;
};
class TCvElementZXSCRGigaEngineOptions : public TCvElementZXSCREngineOptions {
public:
  TCvElementZXSCRGigaEngineOptions();
};
class TCvElementZXSCRLayerEngineOptions : public TCvElementZXSCRGigaEngineOptions {};

// 512 x 192 with 8 x 4 cells, pixels twice as high as wide.
class TCvElementZXHRCEngineOptions : public TCvElementZXSCREngineOptions {
public:
  TCvElementZXHRCEngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(512, 192); }
  int32_t GetCellHeight() const override { return 4; }
};
class TCvElementZXHRCGigaEngineOptions : public TCvElementZXHRCEngineOptions {
public:
  TCvElementZXHRCGigaEngineOptions();
};
class TCvElementZXHRCLayerEngineOptions : public TCvElementZXHRCGigaEngineOptions {};

// ---------------------------------------------------------------------------
// Gigascreen cells

// Four colours from the averaged palette: index k shows frame-0 ink when
// k div 2 = 1 (else paper) with frame-1 ink when k mod 2 = 1 (else paper).
class TCvElementZXSCRGigaPalette : public TCvCellPalette {
public:
  TCvElementZXSCRGigaPalette(const TCvPalette256* AGigaPalette, int32_t AFrame0Paper, int32_t AFrame0Ink,
                             int32_t AFrame1Paper, int32_t AFrame1Ink);
  int32_t Frame0Paper() const { return FFrame0Paper; }
  int32_t Frame0Ink() const { return FFrame0Ink; }
  int32_t Frame1Paper() const { return FFrame1Paper; }
  int32_t Frame1Ink() const { return FFrame1Ink; }

private:
  int32_t FFrame0Paper, FFrame0Ink, FFrame1Paper, FFrame1Ink;
};

// Candidates of 4, then 3, then 2 distinct colours (never 1); a candidate
// whose colours an earlier one already holds is left out. Frame 0 bright
// with frame 1 dark is never offered: its mixes are those of the reverse.
class TCvElementZXSCRGigaPaletteList : public TCvCellPaletteList {
public:
  ~TCvElementZXSCRGigaPaletteList() override;
  const TCvPalette256* GigaPalette() const { return &FGigaPalette; }

protected:
  TCvElementZXSCRGigaPaletteList();
  // Fills the list for the colour usage through AddCandidates.
  void Build(TCvColorUsage AColorUsage);
  virtual void AddCandidates(int32_t AFrame0Base, int32_t AFrame1Base, int32_t ACount) = 0;
  void TryAddPalette(int32_t AFrame0Paper, int32_t AFrame0Ink, int32_t AFrame1Paper, int32_t AFrame1Ink,
                     int32_t ACount);

private:
  using TColorSet = std::array<uint64_t, 4>;  // one bit per distinct averaged colour
  TCvPalette256 FGigaPalette;
  // Bit of averaged entry e: the first entry of the same sRGB colour, so that
  // equal colours share a bit. The colour sets of the candidates so far make
  // the "already held" test a few word operations per candidate.
  std::array<uint8_t, 256> FBitOf{};
  std::vector<TColorSet> FSets;
};

class TCvElementZXSCRGigaColorPaletteList : public TCvElementZXSCRGigaPaletteList {
public:
  explicit TCvElementZXSCRGigaColorPaletteList(TCvColorUsage AColorUsage);

protected:
  void AddCandidates(int32_t AFrame0Base, int32_t AFrame1Base, int32_t ACount) override;
};

// Black and white of the dark or bright set in each frame.
class TCvElementZXSCRGigaGrayPaletteList : public TCvElementZXSCRGigaPaletteList {
public:
  explicit TCvElementZXSCRGigaGrayPaletteList(TCvColorUsage AColorUsage);

protected:
  void AddCandidates(int32_t AFrame0Base, int32_t AFrame1Base, int32_t ACount) override;
};

// The two-frame cell image; its result is an 8-bit picture over the
// averaged palette (pixel frame-0 colour + 16 * frame-1 colour).
class TCvElementZXSCRGigaImage : public TCvCellImage {
public:
  using TCvCellImage::TCvCellImage;

  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* AAbort, TCvDestEngineOptions& AOptions,
                                     TCvDestProgress* AProgress, TCvCellScreen* AScreen) override;
  virtual std::unique_ptr<TCvBitmap> ConvertGray(const std::atomic<bool>* AAbort, TCvDestEngineOptions& AOptions,
                                                 TCvDestProgress* AProgress, TCvCellScreen* AScreen);

  void Prepare() override;
  std::unique_ptr<TCvCellPaletteList> CreatePaletteList() override;
  std::unique_ptr<TCvBitmap> CreateBitmap() override;
  int32_t WriteCellAttr(TCvCellScreen* AScreen, int32_t ACellX, int32_t ACellY,
                        TCvCellPalette* ACellPalette) override;
  void WriteBitmapPixel(TCvBitmap* ABitmap, int32_t X, int32_t Y, TCvCellPalette* ACellPalette,
                        int32_t AIndex) override;
  void WriteScreenPixel(TCvCellScreen* AScreen, int32_t X, int32_t Y, TCvCellPalette* ACellPalette,
                        int32_t AIndex) override;

private:
  TCvColorUsage FColorUsage = TCvColorUsage::cuDarkAndBright;
};

// ---------------------------------------------------------------------------
// KLayer cells

// Paper and ink of layer 0 and the ink of layer 1 (Third, -1 for none):
// cell index 0 paper, 1 ink, 2 third colour.
class TCvCellPaperIncIncPalette : public TCvCellPalette {
public:
  TCvCellPaperIncIncPalette(const TCvPalette256* APalette, int32_t APaper, int32_t AInk, int32_t AThird);
  // With ASolid a one-colour cell: Third -1 and only the colours of the
  // indexes that are not negative.
  TCvCellPaperIncIncPalette(const TCvPalette256* APalette, int32_t APaper, int32_t AInk, int32_t AThird,
                            bool ASolid, bool ASolidAsPaper);
  static std::unique_ptr<TCvCellPaperIncIncPalette> CreateEx(const TCvPalette256* APalette, int32_t APaper,
                                                             int32_t AInk, int32_t AThird, bool ASolid,
                                                             bool ASolidAsPaper) {
    return std::make_unique<TCvCellPaperIncIncPalette>(APalette, APaper, AInk, AThird, ASolid, ASolidAsPaper);
  }

  int32_t Paper() const { return FPaper; }
  int32_t Ink() const { return FInk; }
  int32_t Third() const { return FThird; }
  bool Solid() const { return FSolid; }
  bool SolidAsPaper() const { return FSolidAsPaper; }

private:
  int32_t FPaper, FInk, FThird;
  bool FSolid = false;
  bool FSolidAsPaper = false;
};

// One candidate: black, white and bright white.
class TCvElementZXLayerGrayPaletteList : public TCvCellPaletteList {
public:
  explicit TCvElementZXLayerGrayPaletteList(const TCvPalette256* APalette);
};

// The one-colour cells (method V1 only), then every dark pair with a third
// colour above the pair or from the bright set, then the bright pairs alike.
// No third colour is 0 or 8, so with key 0 every third colour shows.
class TCvElementZXLayerColorPaletteList : public TCvCellPaletteList {
public:
  TCvElementZXLayerColorPaletteList(const TCvPalette256* APalette, bool AMethodV2);
};

// The two-layer cell image; its result is a 4-bit picture over the 16 colours.
class TCvElementZXSCRLayerImage : public TCvCellImage {
public:
  using TCvCellImage::TCvCellImage;

  virtual std::unique_ptr<TCvBitmap> ConvertGray(const std::atomic<bool>* AAbort, TCvDestEngineOptions& AOptions,
                                                 TCvDestProgress* AProgress, TCvCellScreen* AScreen);

  std::unique_ptr<TCvCellPaletteList> CreatePaletteList() override;
  std::unique_ptr<TCvBitmap> CreateBitmap() override;
  int32_t WriteCellAttr(TCvCellScreen* AScreen, int32_t ACellX, int32_t ACellY,
                        TCvCellPalette* ACellPalette) override;
  void WriteBitmapPixel(TCvBitmap* ABitmap, int32_t X, int32_t Y, TCvCellPalette* ACellPalette,
                        int32_t AIndex) override;
  void WriteScreenPixel(TCvCellScreen* AScreen, int32_t X, int32_t Y, TCvCellPalette* ACellPalette,
                        int32_t AIndex) override;
};

// ---------------------------------------------------------------------------
// Engines

// "256x192x4": "scr", 6912 bytes (6144 in black and white).
class TCvElementZXSCREngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return CvPlatformElementZX::ElementZXPlatformName; }
  std::string GetModeName() const override { return "256x192x4"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
  // Adds the zero-filled stream of the mode to AStreams and returns the
  // screen over it; an unhandled palette mode is an internal error.
  virtual std::unique_ptr<TCvCellScreen> CreateScreen(TCvPaletteMode APaletteMode, TCvStreamList& AStreams) const;
};

// "512x192x4 HRC": "hrc", 15360 bytes (12288 in black and white).
class TCvElementZXHRCEngine : public TCvElementZXSCREngine {
public:
  std::string GetModeName() const override { return "512x192x4 HRC"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvCellScreen> CreateScreen(TCvPaletteMode APaletteMode, TCvStreamList& AStreams) const override;
};

// "256x192x4@2 Gigascreen": "gsc", 13824 bytes.
class TCvElementZXSCRGigaEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return CvPlatformElementZX::ElementZXPlatformName; }
  std::string GetModeName() const override { return "256x192x4@2 Gigascreen"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
  virtual std::unique_ptr<TCvBitmapData> CreateGrayScreen(TCvPaletteMode APaletteMode, TCvColorUsage AColorUsage,
                                                          TCvStreamList& AStreams) const;
  virtual std::unique_ptr<TCvCellScreen> CreateScreen(TCvPaletteMode APaletteMode, TCvStreamList& AStreams) const;
};

// "512x192x4@2 HRC Gigascreen": "hgs", 30720 bytes.
class TCvElementZXHRCGigaEngine : public TCvElementZXSCRGigaEngine {
public:
  std::string GetModeName() const override { return "512x192x4@2 HRC Gigascreen"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmapData> CreateGrayScreen(TCvPaletteMode APaletteMode, TCvColorUsage AColorUsage,
                                                  TCvStreamList& AStreams) const override;
  std::unique_ptr<TCvCellScreen> CreateScreen(TCvPaletteMode APaletteMode, TCvStreamList& AStreams) const override;
};

// "256x192x4@2 KLayer": "skl", 13825 bytes, the key byte 0 last.
class TCvElementZXSCRLayerEngine : public TCvElementZXSCREngine {
public:
  std::string GetModeName() const override { return "256x192x4@2 KLayer"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
  virtual std::unique_ptr<TCvCellGigaScreen> CreateLayerScreen(TCvStreamList& AStreams) const;
};

// "512x192x4@2 HRC KLayer": "hkl", 30721 bytes.
class TCvElementZXHRCLayerEngine : public TCvElementZXSCRLayerEngine {
public:
  std::string GetModeName() const override { return "512x192x4@2 HRC KLayer"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvCellGigaScreen> CreateLayerScreen(TCvStreamList& AStreams) const override;
};

}  // namespace CvSavePlatformElementZX

// Registers the writers of the platform "EleMeNt ZX/MB03+" in the order of
// its "&Screen:" list.
void RegisterElementZXDestEngines();
