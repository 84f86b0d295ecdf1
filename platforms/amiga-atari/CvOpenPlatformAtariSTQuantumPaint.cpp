// The QuantumPaint reader.
#include "platforms/amiga-atari/CvOpenPlatformAtariSTQuantumPaint.h"

#include <bitset>

#include "app/sources/CvByteReaders.h"
#include "core/CvColor.h"

namespace CvOpenPlatformAtariSTQuantumPaint {

using CvOpenPlatformAtariST::TCvAtariSTLayout;

namespace {

constexpr int64_t HeaderSize = 128;
constexpr int64_t ScreenBytes = 32000;
constexpr int64_t LineBytes = 160;
constexpr int32_t Lines = 200;
constexpr int64_t RecordBytes = 48;
constexpr int32_t Records = 8;
constexpr int32_t LineWords = 32;          // per line in the 32-colour modes
constexpr int32_t FrameWords = 200 * 32;   // one frame's words in those modes

bool IsBandMode(uint32_t AMode) { return AMode == 0 || AMode == 1; }

// Bytes of the palette area of a mode, or -1 for a mode no file has.
int64_t PaletteAreaSize(uint32_t AMode) {
  switch (AMode) {
    case 0:
    case 1: return RecordBytes * Records;
    case 128: return 2 * int64_t(FrameWords);
    case 129: return 4 * int64_t(FrameWords);
    default: return -1;
  }
}

bool IsPacked(const TCvByteView& AFile) { return AFile.Size() > 5 && AFile[4] == 0x80 && AFile[5] == 0x01; }

// Words 16 (first line), 17 (in use) and 22, 23 (zero) of a record.
uint16_t RecordStart(const TCvByteView& ARecords, int32_t ARecord) {
  return ARecords.WordBE(RecordBytes * ARecord + 32);
}
bool RecordUsed(const TCvByteView& ARecords, int32_t ARecord) {
  return ARecords.WordBE(RecordBytes * ARecord + 34) != 0;
}
bool RecordTailZero(const TCvByteView& ARecords, int32_t ARecord) {
  return ARecords.LongWordBE(RecordBytes * ARecord + 44) == 0;
}

// The palette area and screen of a file: unpacked into ABuffer when packed
// (false when that fails), else the file's own bytes (false for a wrong size).
bool PictureData(const TCvByteView& AFile, uint32_t AMode, std::vector<uint8_t>& ABuffer, TCvByteView& AData) {
  const int64_t area = PaletteAreaSize(AMode);
  if (IsPacked(AFile)) {
    if (!TCvAtariSTQuantumPaintEngine::UnpackQuantumPaint(AFile, AMode, ABuffer)) return false;
    AData = TCvByteView(ABuffer.data(), int64_t(ABuffer.size()));
    return true;
  }
  if (AFile.Size() != HeaderSize + area + ScreenBytes) return false;
  AData = AFile.From(HeaderSize);
  return true;
}

}  // namespace

bool TCvAtariSTQuantumPaintEngine::UnpackQuantumPaint(const TCvByteView& AFile, uint32_t AMode,
                                                      std::vector<uint8_t>& ABuffer) {
  const int64_t area = PaletteAreaSize(AMode);
  if (area < 0) RaiseInternalError();
  ABuffer.assign(size_t(area + ScreenBytes), 0);
  TCvPackBitsReader reader;
  reader.Init(AFile.Data(), int32_t(AFile.Size()), int32_t(HeaderSize));
  uint8_t* out = ABuffer.data();
  for (int64_t i = 0; i < area; ++i)
    if (!reader.ReadByte(out[i])) return false;
  // The screen comes down its columns of plane words: plane by plane, each
  // plane's 16-pixel columns from left to right, each column top to bottom.
  const int64_t group = AMode == 1 ? 4 : 8;
  for (int64_t plane = 0; plane < group; plane += 2)
    for (int64_t column = plane; column < LineBytes; column += group)
      for (int64_t at = area + column; at < area + ScreenBytes; at += LineBytes)
        if (!reader.ReadByte(out[at]) || !reader.ReadByte(out[at + 1])) return false;
  uint8_t extra = 0;
  return !reader.ReadByte(extra);
}

int32_t TCvAtariSTQuantumPaintEngine::GetQuantumPaintEntry(int32_t AColor, int32_t X) {
  const int32_t t = (AColor < 8 ? 76 : 88) + 10 * AColor - 6 * (AColor & 1);
  return X < t ? AColor : AColor + 16;
}

TCvDetectResult TCvAtariSTQuantumPaintEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView file = ASource.Bytes();
  if (file.Size() <= HeaderSize) return {};
  const uint32_t mode = file.LongWordBE(0);
  if (PaletteAreaSize(mode) < 0) return {};
  std::vector<uint8_t> buffer;
  TCvByteView data;
  if (!PictureData(file, mode, buffer, data)) return {};
  if (IsBandMode(mode)) {
    if (RecordStart(data, 0) != 0 || !RecordUsed(data, 0)) return {};
    const int32_t words = mode == 1 ? 4 : 16;
    for (int32_t r = 0; r < Records; ++r) {
      if (RecordUsed(data, r) && !IsAtariPalette(data.From(RecordBytes * r), words)) return {};
      if (!RecordTailZero(data, r)) return {};
    }
  } else if (!IsAtariPalette(data, int32_t(PaletteAreaSize(mode) / 2))) {
    return {};
  }
  return SizeEvidence(ASource, ".pbx");
}

TCvAtariSTQuantumPaintEngine::TCvAtariSTQuantumPaintEngine(TCvLoadSource& ASource) : TCvAtariSTBaseEngine(ASource) {
  const TCvByteView file = Source().Bytes();
  FMode = file.LongWordBE(0);
  const int64_t area = PaletteAreaSize(FMode);
  if (area < 0) RaiseInternalError();
  TCvByteView data;
  if (IsPacked(file)) {
    // Detect has checked the stream; a short one leaves zeros.
    UnpackQuantumPaint(file, FMode, FUnpacked);
    data = TCvByteView(FUnpacked.data(), int64_t(FUnpacked.size()));
  } else {
    data = file.From(HeaderSize);
  }
  FPaletteArea = data.Sub(0, area);
  FPixelData = data.Sub(area, ScreenBytes);
  FWidth = 320;
  FHeight = Lines;
  FBits = 4;
  if (IsBandMode(FMode)) {
    FPaletteWords = FMode == 1 ? 4 : 16;
    if (FMode == 1) {
      FLayout = TCvAtariSTLayout::alMediumLinePalettes;
      FWidth = 640;
      FBits = 2;
      SetMediumResAspect();
    } else {
      FLayout = TCvAtariSTLayout::alLowLinePalettes;
      SetLowResAspect();
    }
    bool ste = false;
    for (int32_t r = 0; r < Records && !ste; ++r)
      ste = HasSteBits(FPaletteArea.From(RecordBytes * r), FPaletteWords);
    FPaletteTypes = {TCvPaletteType::ptAtariST, TCvPaletteType::ptAtariSTE};
    FPaletteType = ste ? TCvPaletteType::ptAtariSTE : TCvPaletteType::ptAtariST;
    FPlatformName = ste ? "Atari STE" : "Atari ST";
  } else {
    FPaletteWords = int32_t(area / 2);
    FFrameCount = FMode == 129 ? 2 : 1;
    FLayout = TCvAtariSTLayout::alLowInterleaved;
    SetLowResAspect();
    DetectPaletteType(FPaletteArea, FPaletteWords);
  }
  FFormatName = "QuantumPaint";
  FDefaultExtension = ".pbx";
}

void TCvAtariSTQuantumPaintEngine::GetLinePalette(int32_t ALine, TCvPalette256& APalette) {
  // The used record that started most recently at or above the line; record
  // 0 starts at the top.
  int32_t chosen = 0;
  int32_t distance = ALine;
  for (int32_t r = 1; r < Records; ++r) {
    if (!RecordUsed(FPaletteArea, r)) continue;
    const int32_t d = ALine - int32_t(RecordStart(FPaletteArea, r));
    if (d >= 0 && d < distance) {
      chosen = r;
      distance = d;
    }
  }
  LoadAtariPalette(FPaletteArea.From(RecordBytes * chosen), APalette, FPaletteWords);
}

uint16_t TCvAtariSTQuantumPaintEngine::PixelWord(int32_t AWordBase, int32_t X, int32_t Y) const {
  const auto color = int32_t(ReadInterleavedPixel(FPixelData, X, Y, 4));
  return FPaletteArea.WordBE(2 * (int64_t(AWordBase) + int64_t(LineWords) * Y + GetQuantumPaintEntry(color, X)));
}

std::unique_ptr<TCvBitmap> TCvAtariSTQuantumPaintEngine::Load() {
  if (FMode == 128) return LoadQuantumPaintColors();
  if (FMode == 129) return LoadQuantumPaintFrames();
  return TCvAtariSTBaseEngine::Load();
}

std::unique_ptr<TCvBitmap> TCvAtariSTQuantumPaintEngine::LoadQuantumPaintColors() {
  // Only the low 12 bits of a word make its colour; each distinct word is
  // looked up in the palette once.
  std::bitset<4096> seen;
  FPalette->Clear();
  bool overflow = false;
  try {
    for (int32_t i = 0; i < FrameWords; ++i) {
      const uint16_t word = FPaletteArea.WordBE(2 * int64_t(i)) & 0x0FFF;
      if (seen[word]) continue;
      seen[word] = true;
      FPalette->IndexOfOrAddRGBQuad(AtariWordToRGB(word));
    }
  } catch (const ETooManyColors&) {
    overflow = true;
  }
  std::unique_ptr<TCvBitmap> bitmap = CreateCollectedBitmap(overflow);
  const int32_t count = FPalette->Count();

  // What a pixel of each word gets: its palette index, or its colour.
  std::vector<int32_t> values(4096, 0);
  for (int32_t word = 0; word < 4096; ++word)
    if (seen[size_t(word)]) {
      const int32_t rgb = AtariWordToRGB(uint16_t(word));
      values[size_t(word)] = count > 0 ? FPalette->IndexOfRGBQuad(rgb) : rgb;
    }
  TCvBitmap& target = *bitmap;
  ForEachLineChunk(FHeight, int64_t(FWidth) * FHeight, [&](int32_t AFirst, int32_t ALast) {
    for (int32_t y = AFirst; y <= ALast; ++y)
      for (int32_t x = 0; x < FWidth; ++x) target.SetPixel(x, y, values[PixelWord(0, x, y) & 0x0FFF]);
  });
  return bitmap;
}

std::unique_ptr<TCvBitmap> TCvAtariSTQuantumPaintEngine::LoadQuantumPaintFrames() {
  auto bitmap = std::make_unique<TCvBitmap24>(FWidth, FHeight);
  TCvBitmap* frame1 = bitmap->AddFrame(nullptr);
  TCvBitmap* frame2 = bitmap->AddFrame(nullptr);
  // The mix of two colours back in sRGB is the costly step: lines in parallel.
  TCvBitmap24& target = *bitmap;
  ForEachLineChunk(FHeight, int64_t(FWidth) * FHeight, [&](int32_t AFirst, int32_t ALast) {
    for (int32_t y = AFirst; y <= ALast; ++y)
      for (int32_t x = 0; x < FWidth; ++x) {
        const uint16_t a = PixelWord(0, x, y);
        const uint16_t b = PixelWord(FrameWords, x, y);
        frame1->SetPixel(x, y, AtariWordToRGB(a));
        frame2->SetPixel(x, y, AtariWordToRGB(b));
        TCvColor mix;
        mix.InitLinRGB(LinRGBAverage(AtariWordToLinRGB(a), AtariWordToLinRGB(b)));
        target.SetPixel(x, y, mix.ToRGBQuad());
      }
  });
  return bitmap;
}

}  // namespace CvOpenPlatformAtariSTQuantumPaint
