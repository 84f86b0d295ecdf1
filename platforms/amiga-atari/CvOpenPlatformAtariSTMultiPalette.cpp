// The Multi Palette Picture reader.
#include "platforms/amiga-atari/CvOpenPlatformAtariSTMultiPalette.h"

#include <array>

#include "core/CvColor.h"

namespace CvOpenPlatformAtariSTMultiPalette {

using CvOpenPlatformAtariST::AtariSTELevel;
using CvOpenPlatformAtariST::AtariSTLevel;
using CvOpenPlatformAtariST::Level5;

namespace {

// Reads Multi Palette (.mpp) pictures: a 12-byte header with mode and flags, an optional extra
// block whose MPPH tags become info text, then for each of one or two frames a packed colour
// stream followed by 4-bit interleaved pixels. IsMppHeader accepts a file only when its size
// equals exactly what the mode, depth and frame flag require. Load keeps a 16-colour table per
// frame and fills it line by line from TCvMppBitReader: first the entries from FirstReload up,
// then one entry at each position GetMppChanges lists. The table therefore changes while a line is
// drawn. With two frames, each pixel of the main bitmap averages the frames in linear light.
struct TMode {
  // Entries is the number of colours read per line, FirstChange the column of the first change,
  // BlackChange the change that sets its entry to black instead of reading (-1 for none), and
  // FirstReload the first entry read at the start of each line. In every mode Entries equals 16 -
  // FirstReload plus the changes of a line, less one for a black change; for mode 0 that is 15 +
  // 38 - 1 = 52.
  int32_t Width, Height, Entries, FirstChange, BlackChange, FirstReload;
};

constexpr std::array<TMode, 4> Modes = {{
    {320, 199, 52, 33, 32, 1},
    {320, 199, 46, 9, 16, 1},
    {320, 199, 54, 4, 32, 1},
    {416, 273, 48, 69, -1, 6},
}};

constexpr int64_t HeaderSize = 12;

// Depth code 0 gives 9 bits, 1 gives 12, and any other 15; IsMppHeader refuses code 2.
int32_t BitsPerColor(int32_t ADepthCode) { return ADepthCode == 0 ? 9 : ADepthCode == 1 ? 12 : 15; }

int64_t PaletteSize(const TMode& AMode, int32_t ADepthCode) {
  // The stream of one frame, rounded up to whole 16-bit words, in bytes. Example: mode 0 with
  // depth 0 gives 199 * 52 * 9 = 93132 bits, 5821 words, 11642 bytes.
  return (int64_t(AMode.Height) * AMode.Entries * BitsPerColor(ADepthCode) + 15) / 16 * 2;
}

// Four bits per pixel: 320 * 199 / 2 = 31840 bytes for modes 0 to 2.
int64_t PixelSize(const TMode& AMode) { return int64_t(AMode.Width) * AMode.Height / 2; }

// The 32-bit extra header length, signed.
int64_t ExtraSize(const TCvByteView& ABytes) { return int32_t(ABytes.LongWordBE(8)); }

// Flag bit 2 means two frames.
int32_t FramesOf(uint8_t AFlags) { return AFlags & 4 ? 2 : 1; }

int32_t Rgb(int32_t R, int32_t G, int32_t B) { return (R << 16) | (G << 8) | B; }

bool IsCapital(uint8_t A) { return A >= 'A' && A <= 'Z'; }

}  // namespace

// ---------------------------------------------------------------------------
// Bit reader

void TCvMppBitReader::Init(const TCvByteView& AData, int32_t ADepthCode) {
  *this = TCvMppBitReader();
  Data = AData;
  DepthCode = ADepthCode;
}

bool TCvMppBitReader::ReadBit(uint32_t& ABit) {
  if (BitsLeft == 0) {
    if (Data.Empty()) return false;
    // Bits are taken from the most significant end of each byte; the view shrinks by one byte for
    // every 8 bits.
    Current = Data.TakeByte();
    BitsLeft = 8;
  }
  --BitsLeft;
  ABit = (Current >> BitsLeft) & 1;
  return true;
}

bool TCvMppBitReader::ReadBits(int32_t ACount, uint32_t& AValue) {
  // The first bit read ends up highest. The result is false as soon as the data runs out.
  AValue = 0;
  for (int32_t i = 0; i < ACount; ++i) {
    uint32_t bit = 0;
    if (!ReadBit(bit)) return false;
    AValue = (AValue << 1) | bit;
  }
  return true;
}

bool TCvMppBitReader::ReadColor(int32_t& AColor) {
  uint32_t v = 0;
  switch (DepthCode) {
    case 0:
      if (!ReadBits(9, v)) return false;
      // Nine bits as three 3-bit levels, red highest.
      AColor = Rgb(AtariSTLevel(int32_t(v >> 6 & 7)), AtariSTLevel(int32_t(v >> 3 & 7)), AtariSTLevel(int32_t(v & 7)));
      return true;
    case 1:
      if (!ReadBits(12, v)) return false;
      // Twelve bits as three 4-bit STE levels.
      AColor = Rgb(AtariSTELevel(int32_t(v >> 8 & 15)), AtariSTELevel(int32_t(v >> 4 & 15)),
                   AtariSTELevel(int32_t(v & 15)));
      return true;
    default: {
      if (!ReadBits(15, v)) return false;
      auto level = [&](int32_t ANibbleShift, int32_t AExtraBit) {
        const uint32_t n = v >> ANibbleShift & 15;
        // The nibble's bit 3 is its lowest level bit, so it is rotated down. Bits 14, 13 and 12
        // then add a fifth, lowest bit for red, green and blue. Example: nibble 1001 gives 0011,
        // and extra bit 1 makes level 00111 = 7.
        const uint32_t ste = ((n & 7) << 1) | (n >> 3);
        return int32_t(Level5(int32_t((ste << 1) | (v >> AExtraBit & 1))));
      };
      AColor = Rgb(level(8, 14), level(4, 13), level(0, 12));
      return true;
    }
  }
}

// ---------------------------------------------------------------------------
// Reader

bool TCvAtariSTMultiPalettePicture::IsMppHeader(const TCvByteView& ABytes) {
  // The file needs at least 13 bytes, a mode byte of 0..3 and a depth code, in the flags' low two
  // bits, other than 2.
  if (ABytes.Size() < 13 || !ABytes.Matches(0, "MPP", 3)) return false;
  const uint8_t mode = ABytes[3];
  const int32_t depth = ABytes[4] & 3;
  if (mode > 3 || depth == 2) return false;
  const int64_t extra = ExtraSize(ABytes);
  if (extra < 0) return false;
  const TMode& m = Modes[mode];
  // Exact size: the header, the extra block and, for each frame, its palette stream plus pixels; a
  // single byte too many or too few rejects the file.
  return ABytes.Size() == extra + HeaderSize + (PaletteSize(m, depth) + PixelSize(m)) * FramesOf(ABytes[4]);
}

std::vector<TCvMppChange> TCvAtariSTMultiPalettePicture::GetMppChanges(int32_t AMode) {
  if (AMode < 0 || AMode > 3) RaiseInternalError();
  const TMode& m = Modes[size_t(AMode)];
  std::vector<TCvMppChange> changes;
  int32_t x = m.FirstChange;
  // X rises with each change index j until it reaches the width, and entry j % 16 is reloaded at
  // each change. In mode 0 the columns run 33 to 93 by 4, then 181 to 241, then 253 to 273, and
  // 373 ends the list, giving 38 changes. Mode 1 alternates steps of 4 and 16 from 9, and mode 2
  // steps by 8 from 4.
  for (int32_t j = 0; x < m.Width; ++j) {
    changes.push_back({x, j, j == m.BlackChange});
    if (AMode == 0 || AMode == 3)
      x += j == 15 ? (AMode == 0 ? 88 : 112) : j == 31 ? 12 : j == 37 ? 100 : 4;
    else if (AMode == 1)
      x += j % 2 ? 16 : 4;
    else
      x += 8;
  }
  return changes;
}

int32_t TCvAtariSTMultiPalettePicture::GetMppEntriesPerLine(int32_t AMode) {
  if (AMode < 0 || AMode > 3) RaiseInternalError();
  return Modes[size_t(AMode)].Entries;
}

TCvDetectResult TCvAtariSTMultiPalettePicture::Detect(TCvLoadSource& ASource) {
  if (!IsMppHeader(ASource.Bytes())) return {};
  return ContentEvidence(ASource, ".mpp");
}

TCvAtariSTMultiPalettePicture::TCvAtariSTMultiPalettePicture(TCvLoadSource& ASource)
    : TCvAtariSTBaseEngine(ASource) {
  const TCvByteView bytes = Source().Bytes();
  if (!IsMppHeader(bytes)) RaiseTruncatedData();
  FMode = bytes[3];
  FFlags = bytes[4];
  const TMode& m = Modes[FMode];
  const int32_t depth = FFlags & 3;
  FWidth = m.Width;
  FHeight = m.Height;
  FFrameCount = FramesOf(FFlags);
  FBits = 4;
  SetLowResAspect();
  // Depth codes 1 and 3 carry STE colour bits.
  FPlatformName = depth == 1 || depth == 3 ? "Atari STE" : "Atari ST";
  FFormatName = "Multi Palette";
  FDefaultExtension = ".mpp";
  FPaletteSize = PaletteSize(m, depth);
  const int64_t extra = ExtraSize(bytes);
  // Frame 1's stream and pixels follow the header and the extra block; frame 2's stream and pixels
  // follow those in turn.
  FPaletteData = bytes.Sub(HeaderSize + extra, FPaletteSize);
  FPixelData = bytes.Sub(HeaderSize + extra + FPaletteSize, PixelSize(m));
  if (FFrameCount == 2) {
    FPaletteData2 = bytes.Sub(HeaderSize + extra + FPaletteSize + PixelSize(m), FPaletteSize);
    FPixelData2 = bytes.Sub(HeaderSize + extra + 2 * FPaletteSize + PixelSize(m), PixelSize(m));
  }
  // Tagged texts of an "MPPH" block; a tag that is no word of capitals ends them.
  if (extra > 4 && bytes.Matches(HeaderSize, "MPPH", 4)) {
    TCvByteView p = bytes.Sub(HeaderSize + 4, extra - 4);
    // Each entry is a four-letter tag and a zero-terminated text; four bytes or fewer left end the
    // block.
    while (p.Size() > 4) {
      const TCvByteView tag = p.TakeFront(4);
      if (tag.Matches(0, "HPPM", 4) || !IsCapital(tag[0]) || !IsCapital(tag[1]) || !IsCapital(tag[2]) ||
          !IsCapital(tag[3]))
        break;
      std::string text;
      while (!p.Empty()) {
        const uint8_t c = p.TakeByte();
        if (c == 0) break;
        text += char(c);
      }
      const std::string name(reinterpret_cast<const char*>(tag.Data()), 4);
      // An unknown tag keeps its four letters as the caption.
      const std::string caption = name == "TITL"   ? "Title"
                                  : name == "RIPP" ? "Ripper"
                                  : name == "YEAR" ? "Year"
                                  : name == "ARTT" ? "Artist"
                                  : name == "CONV" ? "Converter"
                                                   : name;
      // An entry with empty text is skipped; its tag and terminator are still consumed.
      if (text.empty()) continue;
      // Entries are joined by CR LF, each as "Caption: text".
      if (!FInfoText2.empty()) FInfoText2 += "\r\n";
      FInfoText2 += caption + ": " + text;
    }
  }
}

std::unique_ptr<TCvBitmap> TCvAtariSTMultiPalettePicture::Load() {
  const TMode& m = Modes[FMode];
  const int32_t depth = FFlags & 3;
  const bool two = FFrameCount == 2;
  auto bitmap = std::make_unique<TCvBitmap24>(FWidth, FHeight);
  // A single frame is drawn straight into the main bitmap.
  TCvBitmap* frame1 = two ? bitmap->AddFrame(nullptr) : bitmap.get();
  TCvBitmap* frame2 = two ? bitmap->AddFrame(nullptr) : nullptr;
  // The colour tables carry over from line to line: an entry not reloaded keeps its last colour,
  // and all entries start black.
  std::array<int32_t, 16> table1{}, table2{};
  TCvMppBitReader reader1, reader2;
  reader1.Init(FPaletteData, depth);
  if (two) reader2.Init(FPaletteData2, depth);
  // Both frames' streams advance in step, one colour per entry each.
  auto read = [&](size_t AEntry) {
    return reader1.ReadColor(table1[AEntry]) && (!two || reader2.ReadColor(table2[AEntry]));
  };
  auto mix = [](int32_t A, int32_t B) {
    TCvColor a, b, result;
    a.InitStdRGBBytes(uint8_t(A >> 16), uint8_t(A >> 8), uint8_t(A));
    b.InitStdRGBBytes(uint8_t(B >> 16), uint8_t(B >> 8), uint8_t(B));
    result.InitLinRGB(LinRGBAverage(a.GetLinRGB(), b.GetLinRGB()));
    return result.ToRGBQuad();
  };
  const std::vector<TCvMppChange> changes = GetMppChanges(FMode);
  for (int32_t y = 0; y < FHeight; ++y) {
    // A stream that ends early leaves the rest of the picture black.
    for (int32_t entry = m.FirstReload; entry < 16; ++entry)
      if (!read(size_t(entry))) return bitmap;
    // The change list is sorted by X, so one index walks it along the line.
    size_t next = 0;
    for (int32_t x = 0; x < FWidth; ++x) {
      // A change takes effect at its own column, before that pixel is drawn.
      if (next < changes.size() && changes[next].X == x) {
        const auto entry = size_t(changes[next].Change % 16);
        // The black change consumes no stream bits.
        if (changes[next].Black) {
          table1[entry] = 0;
          table2[entry] = 0;
        } else if (!read(entry)) {
          return bitmap;
        }
        ++next;
      }
      const int32_t a = table1[ReadInterleavedPixel(FPixelData, x, y, 4)];
      frame1->SetPixel(x, y, a);
      if (two) {
        const int32_t b = table2[ReadInterleavedPixel(FPixelData2, x, y, 4)];
        frame2->SetPixel(x, y, b);
        // The main bitmap is the mix of the two frames only when there are two.
        bitmap->SetPixel(x, y, mix(a, b));
      }
    }
  }
  return bitmap;
}

}  // namespace CvOpenPlatformAtariSTMultiPalette
