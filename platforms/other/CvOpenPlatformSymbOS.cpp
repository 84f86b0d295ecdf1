/*
 * Reads SymbOS ".sgx" tile graphics in three layers. A bit reader and DepackSymbOSBlock unpack
 * compressed tiles. TCvSymbOSGraphicParser lays tiles left to right into bands and stacks the
 * bands top to bottom. TCvSymbOS4Engine drives the parser twice: Detect and the constructor parse
 * with no target, which only measures width, height and depth and counts compressed blocks instead
 * of unpacking them; Load parses the same bytes again into a TCvBitmap4 of that geometry. Every
 * band must be as wide as the first, and all tiles of a band share one height.
 */
#include "platforms/other/CvOpenPlatformSymbOS.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/CvExceptions.h"
#include "core/CvPictureCodec.h"
#include "platforms/other/CvPlatformSymbOS.h"

namespace CvOpenPlatformSymbOS {

using namespace CvPlatformSymbOS;

// ---------------------------------------------------------------------------
// The compressed block

namespace {

// Gamma numbers past this are damage: no output is that long.
constexpr int64_t SymbOSGammaLimit = int64_t(1) << 40;

// Bytes and bits come from one position. A new bit byte is fetched only when the eight bits of the
// last one are spent, so ReadByte between bits takes the next unread byte. The stream thus
// interleaves whole bytes with bit groups, each group read most significant bit first.
class TCvSymbOSBitReader {
public:
  TCvSymbOSBitReader(const uint8_t* AData, int64_t ASize, int64_t APosition)
      : FData(AData), FSize(ASize), FPosition(APosition) {}

  bool ReadByte(uint8_t& AValue) {
    if (FPosition >= FSize) return false;
    AValue = FData[FPosition++];
    return true;
  }
  bool ReadBit(int32_t& ABit) {
    if (FBacktrack) {
      FBacktrack = false;
      ABit = FLastByte & 1;
      return true;
    }
    if (FMask == 0) {
      if (!ReadByte(FBits)) return false;
      FMask = 128;
    }
    ABit = (FBits & FMask) != 0 ? 1 : 0;
    FMask >>= 1;
    return true;
  }
  // The next bit is bit 0 of AByte instead of one from the stream.
  void Backtrack(uint8_t AByte) {
    FLastByte = AByte;
    FBacktrack = true;
  }
  // Interlaced gamma code: the value starts at 1, and each 0 flag bit is followed by one data bit,
  // XORed with AInvert and appended below the value; a 1 flag ends it. Example with AInvert 0 and
  // bits 0 1 0 0 1: 1 becomes 3, then 6, and 6 is returned. Fails at the end of the data or once
  // the value passes SymbOSGammaLimit.
  bool ReadGamma(int32_t AInvert, int64_t& AValue) {
    AValue = 1;
    for (;;) {
      int32_t bit = 0;
      if (!ReadBit(bit)) return false;
      if (bit == 1) return true;
      if (!ReadBit(bit)) return false;
      AValue = AValue * 2 + (bit ^ AInvert);
      if (AValue > SymbOSGammaLimit) return false;
    }
  }
  // Counts whole bytes only: unread bits left in the current bit byte do not matter.
  bool UsedUp() const { return FPosition == FSize; }

private:
  const uint8_t* FData;
  int64_t FSize;
  int64_t FPosition;
  uint8_t FBits = 0;
  uint8_t FMask = 0;
  uint8_t FLastByte = 0;
  bool FBacktrack = false;
};

}  // namespace

// The 4 stored bytes at the front become the last 4 output bytes, appended at the end marker; the
// bit stream itself starts at byte 6.
bool DepackSymbOSBlock(const uint8_t* AInput, int64_t AInputSize, uint8_t* AOutput, int64_t AOutputSize,
                       int64_t* ASteps) {
  if (!AInput || AInputSize < 6 || AInput[4] != 0 || AInput[5] != 0 || AOutputSize < 0) return false;
  TCvSymbOSBitReader in(AInput, AInputSize, 6);
  int64_t produced = 0, lastOffset = 1, ownSteps = 0;
  // Without ASteps the lambdas still count into a local, so both paths share one counter.
  int64_t& steps = ASteps ? *ASteps : ownSteps;
  // A copy that would overrun the output fails before it starts: the whole
  // block fails then, so nothing of it is ever shown.
  const auto copyBack = [&](int64_t ACount) {
    if (ACount > AOutputSize - produced) return false;
    if (!AOutput) {
      // One gamma number can ask for terabytes: counting is one step.
      produced += ACount;
      ++steps;
      return true;
    }
    // Byte by byte an overlapping copy repeats the last offset's bytes; the
    // same comes from copying what is already repeated, which doubles each
    // time, in whole blocks.
    uint8_t* target = AOutput + produced;
    // from stays fixed while target moves, so the distance between them grows, and with it the
    // block. Example with lastOffset 1 and ACount 5: blocks of 1, 2 and 2 bytes. No block is
    // longer than the distance, so memcpy never sees overlapping ranges.
    const uint8_t* from = target - lastOffset;
    for (int64_t left = ACount; left > 0;) {
      const int64_t block = std::min<int64_t>(left, target - from);
      std::memcpy(target, from, size_t(block));
      target += block;
      left -= block;
    }
    produced += ACount;
    steps += ACount;
    return true;
  };
  const auto put = [&](uint8_t AByte) {
    if (produced >= AOutputSize) return false;
    if (AOutput) AOutput[produced] = AByte;
    ++produced;
    ++steps;
    return true;
  };
  // After literals, a 1 bit asks for a new offset and a 0 bit for a repeat of the last one. After
  // any copy, a 1 bit asks for a new offset and a 0 bit for literals, so two repeats never follow
  // each other.
  enum { Literals, Repeat, NewOffset } step = Literals;
  for (;;) {
    int64_t n = 0;
    int32_t bit = 0;
    switch (step) {
      case Literals:
        if (!in.ReadGamma(0, n)) return false;
        for (int64_t i = 0; i < n; ++i) {
          uint8_t b = 0;
          if (!in.ReadByte(b) || !put(b)) return false;
        }
        if (!in.ReadBit(bit)) return false;
        step = bit == 1 ? NewOffset : Repeat;
        break;
      case Repeat:
        // A repeat may not reach back before the start of the output.
        if (lastOffset > produced || !in.ReadGamma(0, n) || !copyBack(n) || !in.ReadBit(bit)) return false;
        step = bit == 1 ? NewOffset : Literals;
        break;
      case NewOffset: {
        int64_t m = 0;
        if (!in.ReadGamma(1, m)) return false;
        // This value of the offset gamma ends the block: the stored bytes finish the output, and
        // only a block that used up its input and filled the output exactly succeeds.
        if (m == 256) {
          for (int32_t i = 0; i < 4; ++i)
            if (!put(AInput[i])) return false;
          return in.UsedUp() && produced == AOutputSize;
        }
        uint8_t b = 0;
        if (!in.ReadByte(b)) return false;
        // The gamma gives the high part, and the next byte's upper seven bits give a low part that
        // is subtracted. Example: m 1 with byte 254 gives offset 1; m 2 with byte 0 gives offset
        // 256.
        lastOffset = m * 128 - (b >> 1);
        if (lastOffset < 1 || lastOffset > produced) return false;
        // The byte's low bit becomes the first bit of the length gamma.
        in.Backtrack(b);
        // Lengths after a new offset are one longer: n of 1 copies 2 bytes.
        if (!in.ReadGamma(0, n) || !copyBack(n + 1) || !in.ReadBit(bit)) return false;
        step = bit == 1 ? NewOffset : Literals;
        break;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The tile parser

bool TCvSymbOSGraphicParser::ReadByte(uint8_t& AValue) {
  if (FPosition >= FData.Size()) return false;
  AValue = FData.Data()[FPosition++];
  return true;
}

// Little-endian: bytes 0x40, 0x01 give 320.
bool TCvSymbOSGraphicParser::ReadWord(int64_t& AValue) {
  if (!FData.Has(FPosition, 2)) return false;
  AValue = int64_t(FData.Data()[FPosition]) | int64_t(FData.Data()[FPosition + 1]) << 8;
  FPosition += 2;
  return true;
}

// Closes the current band. A band with no tile changes nothing. Otherwise the first closed band
// fixes the width, a later band of another width fails, and the band's height is added to the
// picture's.
bool TCvSymbOSGraphicParser::BandEnd() {
  if (FX == 0) return true;
  if (!FWidthKnown) {
    FWidth = FX;
    FWidthKnown = true;
  } else if (FX != FWidth) {
    return false;
  }
  FHeight += FBandHeight;
  FX = 0;
  FBandHeight = 0;
  return true;
}

// The first tile of a band sets the band height, and the rest must match it. Once the width is
// known, a tile may not run past it. A height of zero fails.
bool TCvSymbOSGraphicParser::TileCheck(int64_t AWidth, int64_t AHeight) {
  if (AHeight == 0) return false;
  if (FX == 0)
    FBandHeight = AHeight;
  else if (AHeight != FBandHeight)
    return false;
  return !FWidthKnown || FX + AWidth <= FWidth;
}

void TCvSymbOSGraphicParser::SetTargetPixel(int64_t X, int64_t Y, int32_t AColor) {
  // A damaged file drawn after all stays inside the picture.
  if (X < FTarget->Width() && Y < FTarget->Height()) FTarget->SetPixel(int32_t(X), int32_t(Y), AColor);
}

void TCvSymbOSGraphicParser::DrawSixteenColorRows(const uint8_t* ARows, int64_t ARowBytes, int64_t AWidth,
                                                  int64_t AHeight) {
  // The tile's rows have the picture's nibble order, so they are copied
  // into its rows rather than set pixel by pixel: one compressed tile can
  // hold 67 megapixels. Only what lies inside the picture is drawn.
  const int64_t width = std::min<int64_t>(AWidth, FTarget->Width() - FX);
  const int64_t height = std::min<int64_t>(AHeight, FTarget->Height() - FHeight);
  if (width <= 0) return;
  for (int64_t row = 0; row < height; ++row) {
    const uint8_t* source = ARows + row * ARowBytes;
    uint8_t* target = FTarget->GetScanline(int32_t(FHeight + row));
    // An even start puts the tile's pixel pairs on the picture's byte boundaries.
    if ((FX & 1) == 0) {
      // Whole bytes, then the high nibble of an odd width's last byte.
      target += FX / 2;
      std::memcpy(target, source, size_t(width / 2));
      if ((width & 1) != 0) target[width / 2] = uint8_t((target[width / 2] & 0x0F) | (source[width / 2] & 0xF0));
    } else {
      // An odd start shifts every pixel by one nibble. Example with FX 3: the tile's column 0, the
      // high nibble of its byte 0, goes to the low nibble of the picture's byte 1.
      for (int64_t column = 0; column < width; ++column) {
        const uint8_t b = source[column / 2];
        const uint8_t color = (column & 1) == 0 ? b >> 4 : b & 15;
        const int64_t x = FX + column;
        uint8_t& pair = target[x / 2];
        pair = (x & 1) == 0 ? uint8_t((pair & 0x0F) | color << 4) : uint8_t((pair & 0xF0) | color);
      }
    }
  }
}

// Tags 1 to 63 begin a tile with that many bytes per row, followed by width and height bytes. Tag
// 255 closes a band, and tag 0 or the end of the data finishes the picture.
bool TCvSymbOSGraphicParser::ParseFourColors() {
  static constexpr int32_t index[4] = {3, 0, 2, 1};
  for (;;) {
    uint8_t tag = 0;
    if (!ReadByte(tag) || tag == 0) return BandEnd();
    if (tag >= 1 && tag <= 63) {
      uint8_t w = 0, h = 0;
      if (!ReadByte(w) || !ReadByte(h)) return false;
      // The tag must equal the width rounded up at four pixels per byte: width 9 needs tag 3.
      if ((w + 3) / 4 != tag || !TileCheck(w, h)) return false;
      const int64_t size = int64_t(tag) * h;
      if (!FData.Has(FPosition, size)) return false;
      if (FTarget) {
        const uint8_t* rows = FData.Data() + FPosition;
        for (int64_t row = 0; row < h; ++row)
          for (int64_t column = 0; column < w; ++column) {
            // Each byte holds four pixels: pixel j takes its low bit from bit 7-j and its high bit
            // from bit 3-j. Example: byte 0x88 at column 0 gives value 3, which is drawn as
            // index[3], colour 1.
            const uint8_t b = rows[row * tag + column / 4];
            const int32_t j = int32_t(column & 3);
            const int32_t value = ((b >> (7 - j)) & 1) + 2 * ((b >> (3 - j)) & 1);
            SetTargetPixel(FX + column, FHeight + row, index[value]);
          }
      }
      FPosition += size;
      FX += w;
      // Data ending right after a tile closes the band, as a zero tag would.
      if (FPosition >= FData.Size()) return BandEnd();
    } else if (tag == 255) {
      if (FX == 0 || !BandEnd()) return false;
      // Two bytes follow a band break; when fewer remain, the picture ends there.
      if (!FData.Has(FPosition, 2)) return true;
      FPosition += 2;
    } else {
      return false;
    }
  }
}

bool TCvSymbOSGraphicParser::ParseSixteenColors() {
  // A sixteen-colour picture must end with a nonzero area.
  const auto finished = [this] { return BandEnd() && FWidth * FHeight > 0; };
  for (;;) {
    uint8_t tag = 0;
    if (!ReadByte(tag) || tag == 0) return finished();
    if (tag == 64 || tag == 192) {
      uint8_t five = 0;
      int64_t rowBytes = 0, w = 0, h = 0;
      // A tile header is tag 64 (plain rows) or 192 (compressed rows), a byte 5, then three
      // little-endian words: bytes per row, width and height. The row bytes must equal the width
      // rounded up at two pixels per byte.
      if (!ReadByte(five) || five != 5 || !ReadWord(rowBytes) || !ReadWord(w) || !ReadWord(h)) return false;
      if (rowBytes != (w + 1) / 2 || !TileCheck(w, h)) return false;
      const int64_t size = rowBytes * h;
      if (tag == 64) {
        if (!FData.Has(FPosition, size)) return false;
        if (FTarget) DrawSixteenColorRows(FData.Data() + FPosition, rowBytes, w, h);
        FPosition += size;
      } else {
        int64_t blockSize = 0;
        // The block must hold more than its six header bytes and lie wholly inside the data.
        if (!ReadWord(blockSize) || blockSize <= 6 || !FData.Has(FPosition, blockSize)) return false;
        // 16-bit fields can ask for gigabytes from a few bytes.
        if (!IsPictureSize(rowBytes, h) || !IsPictureSize(FWidthKnown ? FWidth : FX + w, FHeight + h))
          return false;
        // Without a target the block is only measured: a few bytes of it can
        // stand for a tile of tens of megabytes, and detection runs for every
        // ".sgx" file.
        if (!FTarget) {
          // FSteps collects the unpacking work of every block, whether measured or drawn.
          if (!DepackSymbOSBlock(FData.Data() + FPosition, blockSize, nullptr, size, &FSteps)) return false;
        } else {
          std::vector<uint8_t> rows(size_t(size), 0);
          if (!DepackSymbOSBlock(FData.Data() + FPosition, blockSize, rows.data(), size, &FSteps)) return false;
          DrawSixteenColorRows(rows.data(), rowBytes, w, h);
        }
        FPosition += blockSize;
      }
      FX += w;
      if (FPosition >= FData.Size()) return finished();
    } else if (tag == 255) {
      // As in the four-colour parser, but a picture cut off after the break must still have a
      // nonzero area.
      if (FX == 0 || !BandEnd()) return false;
      if (!FData.Has(FPosition, 2)) return FWidth * FHeight > 0;
      FPosition += 2;
    } else {
      return false;
    }
  }
}

// Resetting every field lets one parser be used again. The byte at position 0 is read again, as
// the first tag, by the parse loops.
bool TCvSymbOSGraphicParser::Parse(TCvByteView AData, TCvBitmap4* ATarget) {
  *this = TCvSymbOSGraphicParser();
  FData = AData;
  FTarget = ATarget;
  if (FData.Empty()) return false;
  // The first byte is the first tile's tag: only looked at here.
  const uint8_t first = FData.Data()[0];
  // Tags 64 and 192 both mark 16-colour tiles; tags 1 to 63 mark 4-colour tiles.
  if ((first & 127) == 64) {
    FBits = 4;
    return ParseSixteenColors();
  }
  if (first >= 1 && first <= 63) {
    FBits = 2;
    return ParseFourColors();
  }
  return false;
}

// ---------------------------------------------------------------------------
// The reader

TCvSymbOS4Engine::TCvSymbOS4Engine(TCvLoadSource& ASource) : TCvSourceEngine(ASource) {
  using A = TCvPixelAspect;
  using T = TCvPaletteType;
  // The measuring parse decides the geometry. Damaged data raises here, and CheckPictureSize deals
  // with a parse that succeeded but gave an unusable size.
  TCvSymbOSGraphicParser parser;
  if (!parser.Parse(ASource.Bytes(), nullptr)) throw Exception("The SymbOS graphic file is damaged");
  CheckPictureSize(parser.Width(), parser.Height());
  FWidth = int32_t(parser.Width());
  FHeight = int32_t(parser.Height());
  FBits = parser.Bits();
  FPlatformName = "SymbOS";
  // Only 4-bit pictures offer palette choices; Load gives 2-bit pictures the gray palette whatever
  // type is set below.
  FSuffix = FBits == 2 ? " gray image" : " color image";
  FDefaultExtension = ".sgx";
  if (FBits == 4) {
    for (T kind : {T::ptColoredLinear, T::ptColoredMSX, T::ptColoredCPC}) AddPaletteType(kind);
    FPaletteType = T::ptColoredLinear;
  }
  FPixelAspects.reset();
  // Five aspects are offered for every picture, and known screen sizes then pick the default and
  // the palette. Example: 512 x 212 gets aspect 1.138x2 and the MSX palette type.
  for (A aspect : {A::pa1x2, A::pa1_138x2, A::pa1x1, A::pa1_138x1, A::pa2x1}) FPixelAspects.set(size_t(aspect));
  FDefaultPixelAspect = A::pa1x1;
  const auto size = [this](int32_t AWidth, int32_t AHeight) { return FWidth == AWidth && FHeight == AHeight; };
  if (size(320, 200)) {
    FPaletteType = T::ptColoredCPC;
  } else if (size(640, 200) && FBits == 2) {
    FDefaultPixelAspect = A::pa5x12;
    FPaletteType = T::ptColoredCPC;
  } else if (size(720, 256) && FBits == 2) {
    FDefaultPixelAspect = A::pa1x2;
  } else if (size(256, 212)) {
    FDefaultPixelAspect = A::pa1_138x1;
    FPaletteType = T::ptColoredMSX;
  } else if (size(512, 212)) {
    FDefaultPixelAspect = A::pa1_138x2;
    FPaletteType = T::ptColoredMSX;
  }
  // The default is always one of the choices.
  FPixelAspects.set(size_t(FDefaultPixelAspect));
}

TCvDetectResult TCvSymbOS4Engine::Detect(TCvLoadSource& ASource) {
  if (ASource.Extension() != ".sgx") return {};
  TCvSymbOSGraphicParser parser;
  // IsPictureSize is used rather than the constructor's check, so a picture of unusable size is
  // simply not detected.
  if (!parser.Parse(ASource.Bytes(), nullptr) || !IsPictureSize(parser.Width(), parser.Height())) return {};
  return TCvDetectFlag::Content | TCvDetectFlag::Extension;
}

std::unique_ptr<TCvBitmap> TCvSymbOS4Engine::Load() {
  if (FBits == 4)
    LoadSymbOSPalette(*FPalette, FPaletteType);
  else
    LoadSymbOSGrayPalette(*FPalette);
  // The second parse reads the same bytes the constructor measured, this time drawing into a
  // bitmap of the measured size.
  return MakeOpenedPicture(FWidth, FHeight, [&]() -> std::unique_ptr<TCvBitmap> {
    auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
    TCvSymbOSGraphicParser parser;
    parser.Parse(Source().Bytes(), bitmap.get());
    return bitmap;
  });
}

}  // namespace CvOpenPlatformSymbOS

void RegisterSymbOSSourceEngines() {
  using namespace CvOpenPlatformSymbOS;
  RegisterSourceEngine(SourceEngineClass<TCvSymbOS4Engine>("TCvSymbOS4Engine"));
}
