#pragma once
// Readers of the plain Atari ST picture files: DEGAS screens and their
// same-sized relatives, NEOchrome (with its raster file of per-line
// palettes), and the uncompressed monochrome, gray and colour-channel
// pictures of a few paint programs, scanners and digitisers.
//
// Each reader accepts a file only when it holds every byte its decoder
// reads; a reader made directly over a shorter file raises ETruncatedData
// in its constructor.
#include <cstdint>
#include <memory>

#include "platforms/amiga-atari/CvOpenPlatformAtariST.h"

namespace CvOpenPlatformAtariSTSimple {

using CvOpenPlatformAtariST::TCvAtariSTBaseEngine;

// DEGAS (".pi1" - ".pi3"), DEGAS Elite, ColorSTar ".bil", PaintPro ST
// ".pic", the larger low-resolution screens and the TT ".pi4" / ".pi5";
// known by size and resolution word.
class TCvAtariSTDEGASEngine : public TCvAtariSTBaseEngine {
public:
  explicit TCvAtariSTDEGASEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

  int32_t ResolutionWord() const { return FResolutionWord; }

private:
  void ReadEliteCycling();

  int32_t FResolutionWord = 0;
};

// NEOchrome ".neo": the three ST resolutions, a 640 x 400 16-colour form,
// and a ".rst" raster file beside it giving every line its own palette.
class TCvAtariSTNEOchromeEngine : public TCvAtariSTBaseEngine {
public:
  explicit TCvAtariSTNEOchromeEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  void GetLinePalette(int32_t ALine, TCvPalette256& APalette) override;

  // The raster records; empty without a raster file.
  const TCvByteView& Rasters() const { return FRasters; }

private:
  void ReadCycling();

  TCvByteView FRasters;
};

// Doodle: a 640 x 400 screen of 32000 bytes, one plane.
class TCvAtariSTDoodleEngine : public TCvAtariSTBaseEngine {
public:
  explicit TCvAtariSTDoodleEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// MonoSTar object: a one-bit picture of any size with a 6-byte header.
class TCvAtariSTMonoSTarObjectEngine : public TCvAtariSTBaseEngine {
public:
  explicit TCvAtariSTMonoSTarObjectEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  TCvByteView FLines;
};

// DEGAS Elite brush: 8 x 8 bytes, each 0 or 1.
class TCvAtariSTDegasEliteBrushEngine : public TCvAtariSTBaseEngine {
public:
  explicit TCvAtariSTDegasEliteBrushEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

// The gray pictures: one byte per pixel from an offset, over a gray ramp
// each class sets up.
class TCvAtariSTGrayEngine : public TCvAtariSTBaseEngine {
public:
  std::unique_ptr<TCvBitmap> Load() override;

protected:
  explicit TCvAtariSTGrayEngine(TCvLoadSource& ASource) : TCvAtariSTBaseEngine(ASource) {}
  // Width x Height bytes from AOffset.
  void SetPixels(int64_t AOffset);
  virtual void MakeGrayPalette() = 0;
};

// IMG Scan ".rwl", ".raw", ".rwh": raw inverted gray of three sizes.
class TCvAtariSTImgScanLabEngine : public TCvAtariSTGrayEngine {
public:
  explicit TCvAtariSTImgScanLabEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);

protected:
  void MakeGrayPalette() override;
};

// ImageLab ".b_w", ".b&w" and GEM-View dither ".dit": "B&W256" header.
class TCvAtariSTImageLabEngine : public TCvAtariSTGrayEngine {
public:
  explicit TCvAtariSTImageLabEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);

protected:
  void MakeGrayPalette() override;
};

// Print-Technik ".hir": 128 gray levels.
class TCvAtariSTPrintTechnikEngine : public TCvAtariSTGrayEngine {
public:
  explicit TCvAtariSTPrintTechnikEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);

protected:
  void MakeGrayPalette() override;
};

// Atari Image Manager gray ".im": 128 x 128 or 256 x 256 bytes.
class TCvAtariSTImageManagerImEngine : public TCvAtariSTGrayEngine {
public:
  explicit TCvAtariSTImageManagerImEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);

protected:
  void MakeGrayPalette() override;
};

// ComputerEyes ".ce1" - ".ce3": digitised pictures stored column by column.
class TCvAtariSTComputerEyesEngine : public TCvAtariSTBaseEngine {
public:
  explicit TCvAtariSTComputerEyesEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

  int32_t Resolution() const { return FResolution; }

private:
  int32_t FResolution = 0;
  TCvByteView FData;
};

// RGB Intermediate ".rgb": three 16-level screens, one per channel.
class TCvAtariSTRGBIntermediateEngine : public TCvAtariSTBaseEngine {
public:
  explicit TCvAtariSTRGBIntermediateEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  TCvByteView FData;
};

// Atari Image Manager colour ".col": four byte planes, the last three red, green, blue.
class TCvAtariSTImageManagerColEngine : public TCvAtariSTBaseEngine {
public:
  explicit TCvAtariSTImageManagerColEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  TCvByteView FData;
};

// DeskPic ".gfb": word-interleaved planes of any size with a VDI palette.
class TCvAtariSTDeskPicEngine : public TCvAtariSTBaseEngine {
public:
  explicit TCvAtariSTDeskPicEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

}  // namespace CvOpenPlatformAtariSTSimple
