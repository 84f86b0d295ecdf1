// The PhotoChrome reader.
#include "platforms/amiga-atari/CvOpenPlatformAtariSTPhotoChrome.h"

#include <algorithm>

#include "core/CvColor.h"

namespace CvOpenPlatformAtariSTPhotoChrome {

namespace {

// The header is the width word 320, the height word 200 and a flag byte at 4; IsHeader also needs
// at least one byte past it.
constexpr int64_t HeaderSize = 6;
constexpr int32_t ScreenBytes = 32000;
// Each palette row is 48 words (96 bytes). Detect needs 199 rows. The constructor reads up to 9616
// words because a lookup on row 198 can reach byte 96 * 198 + 126 = 19134, beyond the 19104 bytes
// of 199 rows.
constexpr int32_t PaletteWordsNeeded = 9552;  // 199 lines x 48
constexpr int32_t PaletteWords = 9616;        // room for one more line's sets
constexpr int64_t PaletteBytes = 2 * int64_t(PaletteWords);
constexpr int32_t Lines = 199;

bool IsHeader(const TCvByteView& ABytes) {
  return ABytes.Size() > HeaderSize && ABytes.WordBE(0) == 320 && ABytes.WordBE(2) == 200;
}

// A non-zero flag byte means a second screen and palette follow the first.
int32_t FrameCountOf(const TCvByteView& ABytes) { return ABytes[4] != 0 ? 2 : 1; }

}  // namespace

// ---------------------------------------------------------------------------
// Run code

void TCvPhotoChromeReader::Init(const TCvByteView& AData, int64_t AOffset) {
  *this = TCvPhotoChromeReader();
  // Resetting the whole reader clears any run, literal or control count left over from earlier
  // use.
  FData = AData.From(AOffset);
}

bool TCvPhotoChromeReader::BeginBlock() {
  // Drain must empty the previous block first, or this refuses to start the next one.
  if (FLiteral || FRun || FControls || FData.Size() < 2) return false;
  FControls = FData.WordBE(0);
  FData.Skip(2);
  return FControls != 0;
}

bool TCvPhotoChromeReader::NextControl(bool AByteMode) {
  const int64_t unit = AByteMode ? 1 : 2;
  while (!FLiteral && !FRun) {
    if (FControls == 0 || FData.Empty()) return false;
    const uint8_t c = FData.TakeByte();
    --FControls;
    // Control 0 is a run with a word count and one unit; 1 is a literal with a word count; 128 and
    // up is a literal of 256 - c units (0xFE gives 2); 2 to 127 is a run of c copies of the unit
    // that follows. A zero count leaves nothing pending, so the loop reads another control.
    if (c == 0) {
      if (!FData.Has(0, 2 + unit)) return false;
      FRun = FData.WordBE(0);
      FRunValue = AByteMode ? FData[2] : FData.WordBE(2);
      FData.Skip(2 + unit);
    } else if (c == 1) {
      if (!FData.Has(0, 2)) return false;
      FLiteral = FData.WordBE(0);
      FData.Skip(2);
    } else if (c >= 128) {
      FLiteral = 256 - c;
    } else {
      if (!FData.Has(0, unit)) return false;
      FRun = c;
      FRunValue = AByteMode ? FData[0] : FData.WordBE(0);
      FData.Skip(unit);
    }
  }
  return true;
}

bool TCvPhotoChromeReader::ReadByte(uint8_t& AValue) {
  if (!NextControl(true)) return false;
  // A pending run is served before any literal and reads no data.
  if (FRun) {
    --FRun;
    AValue = uint8_t(FRunValue);
    return true;
  }
  if (FData.Empty()) return false;
  --FLiteral;
  AValue = FData.TakeByte();
  return true;
}

bool TCvPhotoChromeReader::ReadWord(uint16_t& AValue) {
  if (!NextControl(false)) return false;
  if (FRun) {
    --FRun;
    AValue = FRunValue;
    return true;
  }
  if (FData.Size() < 2) return false;
  --FLiteral;
  AValue = FData.WordBE(0);
  FData.Skip(2);
  return true;
}

void TCvPhotoChromeReader::Drain(bool AByteMode) {
  const int64_t unit = AByteMode ? 1 : 2;
  while (NextControl(AByteMode)) {
    // Pending runs are dropped whole, because they consume no further input.
    FRun = 0;
    if (FLiteral) {
      // Reads would take whole units until the bytes run out.
      const int64_t units = std::min(FLiteral, FData.Size() / unit);
      FData.Skip(units * unit);
      // If the data runs out inside a literal, the remainder stays pending, so the next BeginBlock
      // fails. For example, 5 pending words with 6 bytes left skips 3 words and leaves 2.
      if (units < FLiteral) {
        FLiteral -= units;
        return;
      }
      FLiteral = 0;
    }
  }
}

// ---------------------------------------------------------------------------
// Reader

int32_t TCvAtariSTPhotoChromeEngine::GetPhotoChromeOffset(int32_t AColor, int32_t X) {
  const int32_t c = AColor;
  int32_t set = 0;
  // The set depends on the column against thresholds that grow with the colour. For c = 5: X < 20
  // gives set 0, X < 96 gives set 1, X < 220 gives set 2 and anything else gives set 3. So at X =
  // 50 the result is 10 + 32 = 42. Set 3 (offset 106) runs past the 96-byte row into the next
  // row's first set.
  if (X < 4 * c) set = 0;
  else if (c <= 13) set = X < 4 * c + 76 ? 1 : X < 10 * c - 6 * (c & 1) + 176 ? 2 : 3;
  else set = X < 4 * c + 92 ? 1 : 2;
  return 2 * c + 32 * set;
}

int32_t TCvAtariSTPhotoChromeEngine::GetPhotoChromeColorOffset(const TCvByteView& AScreen, int32_t X, int32_t Y) {
  // The screen is read as 320 x 200 with 4 planes.
  return GetPhotoChromeOffset(int32_t(ReadPlanarPixelAt(AScreen, X, Y, 320, 200, 4)), X);
}

TCvDetectResult TCvAtariSTPhotoChromeEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView bytes = ASource.Bytes();
  if (!IsHeader(bytes)) return {};
  TCvPhotoChromeReader reader;
  reader.Init(bytes, HeaderSize);
  // Every block of every frame must give its full count of units; any short read means the file is
  // not accepted.
  for (int32_t frame = 0; frame < FrameCountOf(bytes); ++frame) {
    uint8_t b = 0;
    uint16_t w = 0;
    if (!reader.BeginBlock()) return {};
    for (int32_t i = 0; i < ScreenBytes; ++i)
      if (!reader.ReadByte(b)) return {};
    reader.Drain(true);
    if (!reader.BeginBlock()) return {};
    for (int32_t i = 0; i < PaletteWordsNeeded; ++i)
      if (!reader.ReadWord(w)) return {};
    reader.Drain(false);
  }
  return SizeEvidence(ASource, ".pcs");
}

TCvAtariSTPhotoChromeEngine::TCvAtariSTPhotoChromeEngine(TCvLoadSource& ASource) : TCvAtariSTBaseEngine(ASource) {
  const TCvByteView bytes = Source().Bytes();
  if (!IsHeader(bytes)) RaiseTruncatedData();
  FFrameCount = FrameCountOf(bytes);
  TCvPhotoChromeReader reader;
  reader.Init(bytes, HeaderSize);
  for (int32_t frame = 0; frame < FFrameCount; ++frame) {
    std::vector<uint8_t>& screen = frame == 0 ? FScreen1 : FScreen2;
    std::vector<uint8_t>& palette = frame == 0 ? FPalette1 : FPalette2;
    screen.assign(ScreenBytes, 0);
    palette.assign(size_t(PaletteBytes), 0);
    // Reads that fail leave the buffers as they were: zero.
    reader.BeginBlock();
    uint8_t b = 0;
    for (int32_t i = 0; i < ScreenBytes && reader.ReadByte(b); ++i) screen[size_t(i)] = b;
    reader.Drain(true);
    reader.BeginBlock();
    uint16_t w = 0;
    for (int32_t i = 0; i < PaletteWords && reader.ReadWord(w); ++i) {
      palette[2 * size_t(i)] = uint8_t(w >> 8);
      palette[2 * size_t(i) + 1] = uint8_t(w);
    }
    reader.Drain(false);
  }
  if (FFrameCount == 2) {
    const uint8_t flags = bytes[4];
    // A clear flag bit means the second screen or palette is stored as an XOR against the first,
    // and is restored here.
    if (!(flags & 1))
      for (size_t i = 0; i < FScreen2.size(); ++i) FScreen2[i] ^= FScreen1[i];
    if (!(flags & 2))
      for (size_t i = 0; i < FPalette2.size(); ++i) FPalette2[i] ^= FPalette1[i];
  }
  FPixelData = TCvByteView(FScreen1.data(), ScreenBytes);
  FPaletteData = TCvByteView(FPalette1.data(), PaletteBytes);
  if (FFrameCount == 2) {
    FPixelData2 = TCvByteView(FScreen2.data(), ScreenBytes);
    FPaletteData2 = TCvByteView(FPalette2.data(), PaletteBytes);
  }
  FWidth = 320;
  FHeight = Lines;
  FBits = 4;
  SetLowResAspect();
  FPaletteTypes = {TCvPaletteType::ptAtariST, TCvPaletteType::ptAtariSTE};
  bool ste = false;
  // The STE type is chosen as soon as any palette word that a pixel actually looks up has a bit of
  // 0x0888 set.
  for (int32_t frame = 0; frame < FFrameCount && !ste; ++frame) {
    const TCvByteView& screen = frame == 0 ? FPixelData : FPixelData2;
    const TCvByteView& palette = frame == 0 ? FPaletteData : FPaletteData2;
    for (int32_t y = 0; y < Lines && !ste; ++y)
      for (int32_t x = 0; x < 320 && !ste; ++x)
        ste = (palette.WordBE(96 * int64_t(y) + GetPhotoChromeColorOffset(screen, x, y + 1)) & 0x0888) != 0;
  }
  FPaletteType = ste ? TCvPaletteType::ptAtariSTE : TCvPaletteType::ptAtariST;
  FPlatformName = ste ? "Atari STE" : "Atari ST";
  FFormatName = "PhotoChrome";
  FDefaultExtension = ".pcs";
}

std::unique_ptr<TCvBitmap> TCvAtariSTPhotoChromeEngine::Load() {
  auto bitmap = std::make_unique<TCvBitmap24>(FWidth, FHeight);
  auto word = [&](const TCvByteView& AScreen, const TCvByteView& APalette, int32_t x, int32_t y) {
    return APalette.WordBE(96 * int64_t(y) + GetPhotoChromeColorOffset(AScreen, x, y + 1));
  };
  if (FFrameCount == 1) {
    for (int32_t y = 0; y < FHeight; ++y)
      for (int32_t x = 0; x < FWidth; ++x) bitmap->SetPixel(x, y, AtariWordToRGB(word(FPixelData, FPaletteData, x, y)));
    return bitmap;
  }
  // Each frame gets its own bitmap. The main image is the average of the two colours, taken in
  // linear RGB.
  TCvBitmap* frame1 = bitmap->AddFrame(nullptr);
  TCvBitmap* frame2 = bitmap->AddFrame(nullptr);
  auto rgb = [](const TCvLinRGBColor& AColor) {
    TCvColor color;
    color.InitLinRGB(AColor);
    return color.ToRGBQuad();
  };
  // The mix of two colours back in sRGB is the costly step: lines in parallel.
  TCvBitmap24& target = *bitmap;
  // The chunk bounds are inclusive, hence the <= in the loop.
  ForEachLineChunk(FHeight, int64_t(FWidth) * FHeight, [&](int32_t AFirst, int32_t ALast) {
    for (int32_t y = AFirst; y <= ALast; ++y)
      for (int32_t x = 0; x < FWidth; ++x) {
        const uint16_t a = word(FPixelData, FPaletteData, x, y);
        const uint16_t b = word(FPixelData2, FPaletteData2, x, y);
        frame1->SetPixel(x, y, AtariWordToRGB(a));
        frame2->SetPixel(x, y, AtariWordToRGB(b));
        target.SetPixel(x, y, rgb(LinRGBAverage(AtariWordToLinRGB(a), AtariWordToLinRGB(b))));
      }
  });
  return bitmap;
}

}  // namespace CvOpenPlatformAtariSTPhotoChrome
