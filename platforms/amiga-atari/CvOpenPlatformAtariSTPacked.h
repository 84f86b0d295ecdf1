#pragma once
// Readers of Atari ST paint-program files whose screen is packed: DEGAS
// Elite compressed pictures and EZ-Art Professional (PackBits), Paintworks
// (its own run code), Dali and ZZ ROUGH (vertical runs of longwords), Crack
// Art, Imagic and Tiny (escape and control codes of their own). Each unpacks
// into a screen buffer it owns and then uses the frame's decoders.
//
// The stream cursors read through checked views: a read past the packed
// data answers false (and so does every later read); detection decodes on
// trial and keeps nothing.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platforms/amiga-atari/CvOpenPlatformAtariST.h"

namespace CvOpenPlatformAtariSTPacked {

using CvOpenPlatformAtariST::TCvAtariSTBaseEngine;

// The bytes of an ST screen.
constexpr int32_t CvAtariSTScreenSize = 32000;

// ---------------------------------------------------------------------------
// Stream cursors

// Paintworks: a control c of 128 or more copies the next c - 128 bytes, a
// smaller one repeats the next byte c times; a control that yields nothing
// is followed by the next control.
struct TCvPaintworksReader {
  TCvByteView Data;  // the bytes not yet read
  int32_t LiteralCount = 0;
  int32_t RunCount = 0;
  uint8_t RunByte = 0;

  void Init(const TCvByteView& AData);
  bool ReadByte(uint8_t& AByte);
};

// Crack Art: escape byte, fill byte and stride, then bytes and escape codes
// producing one 32000-byte screen, placed AStride bytes apart column after
// column. Also the packing of D-GRAPH and DelmPaint blocks.
struct TCvCrackArtReader {
  TCvByteView Data;  // the bytes not yet read
  uint8_t Escape = 0;
  uint8_t Delta = 0;
  int32_t Stride = 0;
  int32_t RunCount = 0;
  uint8_t RunByte = 0;
  int32_t ToProduce = 0;  // bytes still to be produced; 0 for an empty stream

  // Reads the stream header at AOffset; fewer than 5 bytes, or a stride of 0
  // or above 31999, leave an empty stream.
  void Init(const TCvByteView& AData, int64_t AOffset);
  bool ReadByte(uint8_t& AByte);
  // Places the 32000 bytes into AScreen (32000 bytes), or only checks that
  // they can be read when AScreen is null; false when a read fails first.
  bool Decode(uint8_t* AScreen);
};

// Imagic: bytes and escape codes for runs of a value or of zeros.
struct TCvImagicReader {
  TCvByteView Data;  // the bytes not yet read
  uint8_t Escape = 0;
  int32_t RunCount = 0;
  uint8_t RunByte = 0;
  bool Ended = false;  // a count over 65535 ends the stream

  void Init(const TCvByteView& AData, uint8_t AEscape);
  bool ReadByte(uint8_t& AByte);

private:
  bool Next(uint8_t& AByte);
  // 257, plus AStep for every further byte 1, plus the byte after the first
  // other byte (which is skipped).
  bool ReadLongCount(int32_t AStep, int32_t& ACount);
};

// Tiny: a block of control bytes and a block of data words.
struct TCvTinyReader {
  TCvByteView Controls;  // control bytes not yet read
  TCvByteView Data;      // data words not yet read
  int32_t LiteralCount = 0;
  int32_t RunCount = 0;
  uint16_t RunWord = 0;

  // The control length and data word count at AOffset, both non-zero, the
  // controls behind them and at least the data words after the controls;
  // false (and an empty stream) otherwise.
  bool Init(const TCvByteView& AData, int64_t AOffset);
  bool ReadWord(uint16_t& AWord);
};

// The run bytes and the data bytes of a Dali or ZZ ROUGH file.
struct TCvDaliPKHeader {
  TCvByteView Runs;
  TCvByteView Data;
};

// Dali ".lpk"/".mpk"/".hpk": from 32, the run count N and data count M as
// decimal lines (both non-zero), then exactly N + M bytes.
bool ParseDaliPKHeader(const TCvByteView& AFile, TCvDaliPKHeader& AHeader);
// ZZ ROUGH: after the signature the run count N as a decimal line, a
// 32-byte palette, then exactly N run bytes and 4 x N data bytes.
bool ParseZZRoughHeader(const TCvByteView& AFile, TCvDaliPKHeader& AHeader, TCvByteView& APalette);
// Vertical runs of longwords: the screen as 40 columns of 4 bytes; each run
// byte (non-zero) writes the next 4 data bytes that many rows down, going on
// at the top of the next column. False when runs or data run out before the
// screen is full; AScreen (32000 bytes) may be null for a trial.
bool DecodeColumnRuns(const TCvDaliPKHeader& AHeader, uint8_t* AScreen);

// ---------------------------------------------------------------------------
// Readers

// A reader that unpacks its screen into a buffer of its own on the first
// Load (or earlier) and decodes it with the frame.
class TCvAtariSTUnpackingEngine : public TCvAtariSTBaseEngine {
public:
  std::unique_ptr<TCvBitmap> Load() override;

protected:
  using TCvAtariSTBaseEngine::TCvAtariSTBaseEngine;
  // Unpacks once, into a zeroed buffer of FUnpackedSize bytes that becomes PixelData.
  void UnpackOnce();
  // Fills the buffer; reads that fail leave the rest as it is.
  virtual void Unpack(uint8_t* AScreen, int64_t ASize) = 0;

  bool FPacked = true;
  int64_t FUnpackedSize = CvAtariSTScreenSize;

private:
  std::vector<uint8_t> FScreen;
  bool FUnpacked = false;
};

// DEGAS Elite compressed ".pc1" - ".pc3": PackBits lines of plane rows and
// an optional colour-cycling block behind them; unpacked when made.
class TCvAtariSTDEGASCompressedEngine : public TCvAtariSTUnpackingEngine {
public:
  explicit TCvAtariSTDEGASCompressedEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);

protected:
  void Unpack(uint8_t* AScreen, int64_t ASize) override;

private:
  // The 16 bytes unpacked after the screen, when all of them could be.
  std::array<int32_t, 16> FAnimation{};
  bool FHasAnimation = false;
};

// EZ-Art Professional ".eza": PackBits lines of plane rows, exactly one screen.
class TCvAtariSTEZArtProfessionalEngine : public TCvAtariSTUnpackingEngine {
public:
  explicit TCvAtariSTEZArtProfessionalEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);

protected:
  void Unpack(uint8_t* AScreen, int64_t ASize) override;
};

// Paintworks pictures, screens and clips, packed plane after plane or stored.
class TCvAtariSTPaintworksEngine : public TCvAtariSTUnpackingEngine {
public:
  explicit TCvAtariSTPaintworksEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);

protected:
  void Unpack(uint8_t* AScreen, int64_t ASize) override;
};

// The packed Dali screens: the palette at 0, then vertical longword runs.
class TCvAtariSTDaliPKEngine : public TCvAtariSTUnpackingEngine {
protected:
  TCvAtariSTDaliPKEngine(TCvLoadSource& ASource, int32_t AResolution);
  static bool IsValidFile(TCvLoadSource& ASource);
  void Unpack(uint8_t* AScreen, int64_t ASize) override;

private:
  TCvDaliPKHeader FHeader;
};

class TCvAtariSTDaliLPKEngine : public TCvAtariSTDaliPKEngine {
public:
  explicit TCvAtariSTDaliLPKEngine(TCvLoadSource& ASource) : TCvAtariSTDaliPKEngine(ASource, 0) {}
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

class TCvAtariSTDaliMPKEngine : public TCvAtariSTDaliPKEngine {
public:
  explicit TCvAtariSTDaliMPKEngine(TCvLoadSource& ASource) : TCvAtariSTDaliPKEngine(ASource, 1) {}
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

class TCvAtariSTDaliHPKEngine : public TCvAtariSTDaliPKEngine {
public:
  explicit TCvAtariSTDaliHPKEngine(TCvLoadSource& ASource) : TCvAtariSTDaliPKEngine(ASource, 2) {}
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// ZZ ROUGH ".rgh": "(c)Q.VORTESK", then vertical longword runs.
class TCvAtariSTZZROUGHEngine : public TCvAtariSTUnpackingEngine {
public:
  explicit TCvAtariSTZZROUGHEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);

protected:
  void Unpack(uint8_t* AScreen, int64_t ASize) override;

private:
  TCvDaliPKHeader FHeader;
};

// Crack Art ".ca1" - ".ca3": stored or packed with the Crack Art code.
class TCvAtariSTCrackArtEngine : public TCvAtariSTUnpackingEngine {
public:
  explicit TCvAtariSTCrackArtEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);

protected:
  void Unpack(uint8_t* AScreen, int64_t ASize) override;

private:
  uint8_t FHeader[4] = {};
  TCvByteView FStream;
};

// Imagic ".ic1" - ".ic3": the escape code written down byte columns.
class TCvAtariSTImagicEngine : public TCvAtariSTUnpackingEngine {
public:
  explicit TCvAtariSTImagicEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);

protected:
  void Unpack(uint8_t* AScreen, int64_t ASize) override;

private:
  TCvByteView FStream;
  uint8_t FEscape = 0;
};

// Tiny ".tny", ".tn1" - ".tn6": control bytes and data words written down
// word columns; the animated forms carry a colour-cycling range.
class TCvAtariSTTinyEngine : public TCvAtariSTUnpackingEngine {
public:
  explicit TCvAtariSTTinyEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);

protected:
  void Unpack(uint8_t* AScreen, int64_t ASize) override;

private:
  int64_t FStreamOffset = 33;
};

}  // namespace CvOpenPlatformAtariSTPacked
