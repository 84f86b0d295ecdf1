// Readers of the packed Atari ST paint-program screens.
#include "platforms/amiga-atari/CvOpenPlatformAtariSTPacked.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/sources/CvByteReaders.h"
#include "platforms/amiga-atari/CvPlatformAtariST.h"
#include "platforms/amiga-atari/CvPlatformAtariSTPaint.h"

namespace CvOpenPlatformAtariSTPacked {

using CvOpenPlatformAtariST::AtariSTPaletteWords;
using CvOpenPlatformAtariST::TCvAtariSTLayout;
using namespace CvPlatformAtariST;

namespace {

// The palette area of the headers below is 16 words of 2 bytes each, so 32 bytes even when a
// resolution reads fewer words.
constexpr int64_t PaletteSize = 32;
// The highest byte index of one screen; the Crack Art stride must not exceed it, and the column
// walk restarts once a position passes it.
constexpr int32_t ScreenLast = CvAtariSTScreenSize - 1;

// The layout of a screen of AInterleaved's resolution whose planes are
// stored line by line (AStorage 1) or whole (2); one plane reads alike every way.
TCvAtariSTLayout StoredLayout(TCvAtariSTLayout AInterleaved, int32_t AStorage) {
  // A screen with one plane has nothing to de-interleave, so its layout is kept. Any other layout
  // is shifted by the enum value, so the line-by-line and whole-plane layouts must follow each
  // interleaved one at +1 and +2.
  if (AInterleaved == TCvAtariSTLayout::alHighInterleaved) return AInterleaved;
  return TCvAtariSTLayout(int32_t(AInterleaved) + AStorage);
}

// A palette of AWords words at AOffset passes the ST test; no words need none.
bool HasPalette(const TCvLoadSource& ASource, int64_t AOffset, int32_t AWords) {
  // Zero words short-circuits, so a resolution without palette words never reads the file at
  // AOffset.
  return AWords == 0 || TCvAtariSTBaseEngine::IsAtariPaletteAt(ASource, AOffset, AWords);
}

// The PackBits reader over the file from AOffset.
TCvPackBitsReader PackBitsFrom(const TCvByteView& AFile, int64_t AOffset) {
  TCvPackBitsReader reader;
  // The offset is clamped to the file size so the reader never starts beyond the end; size and
  // offset are narrowed to 32 bits for the reader.
  reader.Init(AFile.Data(), int32_t(AFile.Size()), int32_t(std::min<int64_t>(AOffset, AFile.Size())));
  return reader;
}

// ACount bytes from AReader into ABuffer (or nowhere); false when it ends first.
template <class TReader>
bool ReadStream(TReader& AReader, uint8_t* ABuffer, int64_t ACount) {
  // With a null ABuffer this only checks that the stream yields ACount bytes, which is how the
  // Detect methods test a stream without a screen buffer; bytes after ACount are left unread.
  uint8_t value = 0;
  for (int64_t i = 0; i < ACount; ++i) {
    if (!AReader.ReadByte(value)) return false;
    if (ABuffer) ABuffer[i] = value;
  }
  return true;
}

// The first byte of AData, which then starts one byte later; false when empty.
bool TakeByte(TCvByteView& AData, uint8_t& AByte) {
  if (AData.Empty()) return false;
  AByte = AData.Data()[0];
  // The view shrinks from the front, so the caller's AData is consumed in place.
  AData = TCvByteView(AData.Data() + 1, AData.Size() - 1);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Paintworks stream

void TCvPaintworksReader::Init(const TCvByteView& AData) {
  Data = AData;
  LiteralCount = 0;
  RunCount = 0;
  RunByte = 0;
}

// Control bytes of 128 and up give control-128 literal bytes copied from the data, lower ones give
// control copies of the byte that follows. For example 0x83 copies three bytes and 0x05 0xAA gives
// five 0xAA. A control of 128 or 0 sets a zero count and the loop reads the next control.
bool TCvPaintworksReader::ReadByte(uint8_t& AByte) {
  for (;;) {
    if (LiteralCount > 0) {
      if (!TakeByte(Data, AByte)) return false;
      --LiteralCount;
      return true;
    }
    if (RunCount > 0) {
      --RunCount;
      AByte = RunByte;
      return true;
    }
    uint8_t control = 0;
    if (!TakeByte(Data, control)) return false;
    if (control >= 128) {
      LiteralCount = control - 128;
    } else {
      if (!TakeByte(Data, RunByte)) return false;
      RunCount = control;
    }
  }
}

// ---------------------------------------------------------------------------
// Crack Art stream

void TCvCrackArtReader::Init(const TCvByteView& AData, int64_t AOffset) {
  *this = TCvCrackArtReader();
  // At least five bytes must be present: the four header bytes below plus one stream byte.
  if (AOffset < 0 || !AData.Has(AOffset, 5)) return;
  TCvByteView data = AData.From(AOffset);
  Escape = data.TakeByte();
  Delta = data.TakeByte();
  Stride = data.WordBE(0);
  data.Skip(2);
  // A zero stride or one past ScreenLast leaves ToProduce at zero, so Decode returns false and
  // every ReadByte fails.
  if (Stride == 0 || Stride > ScreenLast) return;
  Data = data;
  ToProduce = CvAtariSTScreenSize;
}

// A byte other than Escape is a run of one. Escape Escape is a literal Escape. Escape 0 n v gives
// n+1 copies of v, and Escape 1 n low v gives n*256+low+1. Escape 2 fills with Delta, and Escape c
// n for c above 2 gives c+1 copies of n, so Escape 5 0x77 yields six 0x77.
bool TCvCrackArtReader::ReadByte(uint8_t& AByte) {
  if (RunCount == 0) {
    if (ToProduce <= 0) return false;
    uint8_t b = 0;
    if (!TakeByte(Data, b)) return false;
    if (b != Escape) {
      RunByte = b;
      RunCount = 1;
    } else {
      uint8_t code = 0;
      if (!TakeByte(Data, code)) return false;
      if (code == Escape) {
        RunByte = Escape;
        RunCount = 1;
      } else {
        uint8_t n = 0, low = 0;
        if (!TakeByte(Data, n)) return false;
        switch (code) {
          case 0:
            if (!TakeByte(Data, RunByte)) return false;
            RunCount = n + 1;
            break;
          case 1:
            if (!TakeByte(Data, low) || !TakeByte(Data, RunByte)) return false;
            RunCount = n * 256 + low + 1;
            break;
          case 2:
            RunByte = Delta;
            if (n == 0) {
              // ToProduce counts what is left of the screen, so this run ends exactly at its last
              // byte.
              RunCount = ToProduce;  // the rest of the screen
            } else {
              if (!TakeByte(Data, low)) return false;
              RunCount = n * 256 + low + 1;
            }
            break;
          default:
            RunByte = n;
            RunCount = code + 1;
            break;
        }
      }
    }
  }
  --RunCount;
  --ToProduce;
  AByte = RunByte;
  return true;
}

// Bytes are placed down the screen in steps of Stride and wrap to the next starting column. With
// stride 160 the positions are 0, 160, 320, … until the next step passes ScreenLast, then 1, 161,
// and so on. Exactly one screen of bytes is read, and a null AScreen only validates.
bool TCvCrackArtReader::Decode(uint8_t* AScreen) {
  if (ToProduce <= 0) return false;
  int32_t position = 0;
  int32_t column = 0;
  for (int32_t placed = 0; placed < CvAtariSTScreenSize; ++placed) {
    uint8_t value = 0;
    if (!ReadByte(value)) return false;
    // Columns start below the stride, so every position is inside the screen.
    if (position > ScreenLast) RaiseInternalError();
    if (AScreen) AScreen[position] = value;
    position += Stride;
    // The pre-increment moves to the next starting column, so column ends at the number of columns
    // already finished.
    if (position > ScreenLast) position = ++column;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Imagic stream

void TCvImagicReader::Init(const TCvByteView& AData, uint8_t AEscape) {
  *this = TCvImagicReader();
  // Escape is the byte that introduces a control code; every other byte is a literal.
  Data = AData;
  Escape = AEscape;
}

// Ended latches after an overlong count, so every later read fails even if bytes remain.
bool TCvImagicReader::Next(uint8_t& AByte) { return !Ended && TakeByte(Data, AByte); }

// The count starts at 257 and each leading byte 1 adds AStep. The first other byte is then dropped
// and the next one is added. With step 256, the bytes 1, 1, x, 5 give 257+512+5 = 774.
bool TCvImagicReader::ReadLongCount(int32_t AStep, int32_t& ACount) {
  ACount = 257;
  uint8_t b = 0;
  for (;;) {
    if (!Next(b)) return false;
    if (b != 1) break;
    ACount += AStep;
    // Counts past 65535 end the stream for good instead of returning a huge run.
    if (ACount > 65535) {
      Ended = true;
      return false;
    }
  }
  // The first other byte is skipped; the one after it is the low part.
  if (!Next(b)) return false;
  ACount += b;
  return true;
}

// After an Escape, 0 k v gives k+1 copies of v, 1 gives a long count and then a value, and c for c
// above 2 gives c+1 copies of the next byte. Code 2 d gives zeros: a whole screen when d is 0, a
// long count with step 257 when d is 1, skipped text when d is 2, otherwise d+1.
bool TCvImagicReader::ReadByte(uint8_t& AByte) {
  for (;;) {
    if (RunCount > 0) {
      --RunCount;
      AByte = RunByte;
      return true;
    }
    uint8_t b = 0;
    if (!Next(b)) return false;
    if (b != Escape) {
      AByte = b;
      return true;
    }
    uint8_t code = 0;
    if (!Next(code)) return false;
    if (code == Escape) {
      AByte = Escape;
      return true;
    }
    int32_t count = 0;
    bool zeros = false;
    if (code == 0) {
      uint8_t k = 0;
      if (!Next(k)) return false;
      count = k + 1;
    } else if (code == 1) {
      if (!ReadLongCount(256, count)) return false;
    } else if (code == 2) {
      uint8_t d = 0;
      if (!Next(d)) return false;
      zeros = true;
      if (d == 0) {
        // A whole screen of zeros: runs are not cut at the end of the screen, so the caller stops
        // reading.
        count = CvAtariSTScreenSize;
      } else if (d == 1) {
        if (!ReadLongCount(257, count)) return false;
      } else if (d == 2) {
        // Text up to a zero byte: nothing to show.
        do {
          if (!Next(b)) return false;
        } while (b != 0);
        continue;
      } else {
        count = d + 1;
      }
    } else {
      count = code + 1;
    }
    uint8_t value = 0;
    if (!zeros && !Next(value)) return false;
    // For zero runs value is still 0, so the run repeats zeros without taking a byte.
    RunByte = value;
    // The first copy is returned now, so only count-1 remain queued.
    RunCount = count - 1;
    AByte = value;
    return true;
  }
}

// ---------------------------------------------------------------------------
// Tiny stream

bool TCvTinyReader::Init(const TCvByteView& AData, int64_t AOffset) {
  *this = TCvTinyReader();
  // The four header bytes are the length of the control area and the number of data words, both
  // big-endian; the controls follow and the data words come after them.
  if (AOffset < 0 || !AData.Has(AOffset, 4)) return false;
  const int64_t controlLength = AData.WordBE(AOffset);
  const int64_t dataWords = AData.WordBE(AOffset + 2);
  const int64_t start = AOffset + 4;
  if (controlLength == 0 || dataWords == 0 || !AData.Has(start, controlLength)) return false;
  const int64_t behind = AData.Size() - start - controlLength;
  // The data area must hold at least 2*dataWords bytes after the controls; more bytes may follow,
  // but the view is cut to exactly that many.
  if (behind <= 0 || behind < 2 * dataWords) return false;
  Controls = AData.Sub(start, controlLength);
  Data = AData.Sub(start + controlLength, 2 * dataWords);
  return true;
}

// Control 0 reads a 16-bit count and then a run word, and control 1 reads a 16-bit count of
// literal words. Controls 128 and up give 256-control literal words, and 2..127 give that many
// copies of the next data word. So 0xFE copies two words and 0x05 repeats one word five times.
bool TCvTinyReader::ReadWord(uint16_t& AWord) {
  for (;;) {
    if (LiteralCount > 0) {
      if (Data.Size() < 2) return false;
      AWord = Data.WordBE(0);
      Data.Skip(2);
      --LiteralCount;
      return true;
    }
    if (RunCount > 0) {
      --RunCount;
      AWord = RunWord;
      return true;
    }
    uint8_t control = 0;
    if (!TakeByte(Controls, control)) return false;
    if (control <= 1) {
      // A 16-bit count in the controls; 0 takes the run word too. A count
      // of zero yields nothing and the next control follows.
      if (Controls.Size() < 2) return false;
      const int32_t count = Controls.WordBE(0);
      Controls.Skip(2);
      if (control == 0) {
        if (Data.Size() < 2) return false;
        RunWord = Data.WordBE(0);
        Data.Skip(2);
        RunCount = count;
      } else {
        LiteralCount = count;
      }
    } else if (control >= 128) {
      LiteralCount = 256 - control;
    } else {
      if (Data.Size() < 2) return false;
      RunWord = Data.WordBE(0);
      Data.Skip(2);
      RunCount = control;
    }
  }
}

// ---------------------------------------------------------------------------
// Vertical longword runs

bool ParseDaliPKHeader(const TCvByteView& AFile, TCvDaliPKHeader& AHeader) {
  // The first 32 bytes are skipped here (the constructor reads its palette from offset 0); two
  // decimal lines follow with the sizes of the run area and the data area.
  if (AFile.Size() <= 32) return false;
  TCvByteView p = AFile.From(32);
  int32_t runs = 0, data = 0;
  if (!TCvAtariSTBaseEngine::ReadDecimalLine(p, runs) || runs == 0) return false;
  if (!TCvAtariSTBaseEngine::ReadDecimalLine(p, data) || data == 0) return false;
  // The file must end exactly after the two areas, so any extra or missing byte rejects it.
  if (int64_t(runs) + data != p.Size()) return false;
  AHeader.Runs = p.Sub(0, runs);
  AHeader.Data = p.Sub(runs, data);
  return true;
}

namespace {

constexpr char ZZRoughSignature[] = "(c)Q.VORTESK";
constexpr int64_t ZZRoughSignatureSize = sizeof(ZZRoughSignature) - 1;

}  // namespace

// The layout is the signature, a decimal run count, a 32-byte palette, then one length byte per
// run and one 4-byte value per run.
bool ParseZZRoughHeader(const TCvByteView& AFile, TCvDaliPKHeader& AHeader, TCvByteView& APalette) {
  if (AFile.Size() <= ZZRoughSignatureSize) return false;
  TCvByteView p = AFile.From(ZZRoughSignatureSize);
  int32_t runs = 0;
  if (!TCvAtariSTBaseEngine::ReadDecimalLine(p, runs) || runs == 0 || p.Size() < PaletteSize) return false;
  const TCvByteView palette = p.TakeFront(PaletteSize);
  // One length byte plus four value bytes per run gives 5*runs, and the file must end exactly
  // there.
  if (p.Size() != 5 * int64_t(runs)) return false;
  APalette = palette;
  AHeader.Runs = p.Sub(0, runs);
  AHeader.Data = p.Sub(runs, 4 * int64_t(runs));
  return true;
}

// The screen is 200 rows of 160 bytes, cut into 40 columns of 4 bytes. Each column is filled top
// to bottom before the next, and a run byte says how many rows in a row repeat one 4-byte value.
// The count left carries over into the next column, so runs 200, 200 fill the first two columns
// with one value each.
bool DecodeColumnRuns(const TCvDaliPKHeader& AHeader, uint8_t* AScreen) {
  constexpr int32_t columns = 40;
  constexpr int32_t rows = 200;
  constexpr int32_t rowSize = 160;
  TCvByteView runs = AHeader.Runs;
  TCvByteView data = AHeader.Data;
  int32_t left = 0;
  const uint8_t* value = nullptr;
  for (int32_t column = 0; column < columns; ++column)
    for (int32_t row = 0; row < rows; ++row) {
      if (left == 0) {
        uint8_t run = 0;
        // A zero run, or a run without four data bytes left, fails the decode. Run bytes and data
        // left over after the last column are not checked.
        if (!TakeByte(runs, run) || run == 0 || data.Size() < 4) return false;
        left = run;
        value = data.TakeFront(4).Data();
      }
      if (AScreen) std::memcpy(AScreen + row * rowSize + column * 4, value, 4);
      --left;
    }
  return true;
}

// ---------------------------------------------------------------------------
// Unpacking frame

void TCvAtariSTUnpackingEngine::UnpackOnce() {
  // The guard makes repeated calls decode once; the size may be at most two screens, enough for a
  // double-height Paintworks picture.
  if (FUnpacked) return;
  if (FUnpackedSize <= 0 || FUnpackedSize > 2 * CvAtariSTScreenSize) RaiseInternalError();
  // The buffer is zero-filled first, so when Unpack stops early the rest of the screen stays at
  // zero.
  FScreen.assign(size_t(FUnpackedSize), 0);
  Unpack(FScreen.data(), FUnpackedSize);
  // FPixelData points into FScreen, so FScreen must not be resized after this.
  FPixelData = TCvByteView(FScreen.data(), FUnpackedSize);
  FUnpacked = true;
}

std::unique_ptr<TCvBitmap> TCvAtariSTUnpackingEngine::Load() {
  // Unpacked files already have FPixelData set to the file bytes in their constructors, so only
  // packed ones decode here.
  if (FPacked) UnpackOnce();
  return TCvAtariSTBaseEngine::Load();
}

// ---------------------------------------------------------------------------
// DEGAS Elite compressed

namespace {

constexpr int64_t DegasPackedOffset = 34;
constexpr const char* DegasPackedExtensions[3] = {".pc1", ".pc2", ".pc3"};

// The resolution of a DEGAS Elite compressed file, or -1.
int32_t DegasPackedResolution(const TCvLoadSource& ASource) {
  // Thirty-four header bytes plus at least one stream byte.
  const TCvByteView bytes = ASource.Bytes();
  if (bytes.Size() < 35) return -1;
  const int32_t word = bytes.WordBE(0);
  // The first word is 0x8000 plus the resolution, so 0x8001 is resolution 1; other values are not
  // this format.
  if (word < 0x8000 || word > 0x8002) return -1;
  const int32_t resolution = word - 0x8000;
  if (!HasPalette(ASource, 2, AtariSTPaletteWords(resolution))) return -1;
  TCvPackBitsReader reader = PackBitsFrom(bytes, DegasPackedOffset);
  // The whole screen must decode from the PackBits stream before a resolution is reported.
  return ReadStream(reader, nullptr, CvAtariSTScreenSize) ? resolution : -1;
}

}  // namespace

TCvAtariSTDEGASCompressedEngine::TCvAtariSTDEGASCompressedEngine(TCvLoadSource& ASource)
    : TCvAtariSTUnpackingEngine(ASource) {
  const TCvByteView bytes = Source().Bytes();
  // This is the low byte of the 0x800r word, the same resolution Detect found; values above 2
  // would index past the extension table, so Detect must have passed first.
  const int32_t resolution = bytes.Byte(1);
  SetResolution(resolution);
  // The planes are stored line by line.
  FLayout = StoredLayout(FLayout, 1);
  FFormatName = "DEGAS Elite";
  FDefaultExtension = DegasPackedExtensions[resolution];
  if (const int32_t words = AtariSTPaletteWords(resolution); words > 0) {
    FPaletteData = bytes.Sub(2, PaletteSize);
    DetectPaletteType(FPaletteData, words);
  }
  // Decoding in the constructor finds the animation block, so FHasAnimation is known for the
  // colour-cycling test on the next line.
  UnpackOnce();
  if (resolution == 0 && FHasAnimation && AddDegasEliteCycling(FAnimation, FColorCycles)) FHasColorCycling = true;
}

TCvDetectResult TCvAtariSTDEGASCompressedEngine::Detect(TCvLoadSource& ASource) {
  const int32_t resolution = DegasPackedResolution(ASource);
  if (resolution < 0) return {};
  return SizeEvidence(ASource, DegasPackedExtensions[resolution]);
}

void TCvAtariSTDEGASCompressedEngine::Unpack(uint8_t* AScreen, int64_t ASize) {
  TCvPackBitsReader reader = PackBitsFrom(Source().Bytes(), DegasPackedOffset);
  // The 16 bytes after the screen are kept only when the stream holds all of them; otherwise
  // FAnimation and FHasAnimation are left as they were.
  if (!ReadStream(reader, AScreen, ASize)) return;
  // The animation block, when the stream holds all of it.
  uint8_t animation[16];
  if (!ReadStream(reader, animation, 16)) return;
  for (size_t i = 0; i < 16; ++i) FAnimation[i] = animation[i];
  FHasAnimation = true;
}

// ---------------------------------------------------------------------------
// EZ-Art Professional

namespace {

// The offset of the PackBits stream: the "EZ" mark, the palette at 4 and the rest of the header
// come before it.
constexpr int64_t EZArtStream = 44;

}  // namespace

TCvAtariSTEZArtProfessionalEngine::TCvAtariSTEZArtProfessionalEngine(TCvLoadSource& ASource)
    : TCvAtariSTUnpackingEngine(ASource) {
  // Only low resolution is read, with a 16-word palette at offset 4.
  SetResolution(0);
  FLayout = StoredLayout(FLayout, 1);
  FFormatName = "EZ-Art Professional";
  FDefaultExtension = ".eza";
  FPaletteData = Source().Bytes().Sub(4, PaletteSize);
  DetectPaletteType(FPaletteData, 16);
}

TCvDetectResult TCvAtariSTEZArtProfessionalEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView bytes = ASource.Bytes();
  if (bytes.Size() <= EZArtStream || !bytes.Matches(0, "EZ", 2) || !IsAtariPaletteAt(ASource, 4, 16)) return {};
  // Exactly one screen: the stream must end with its last byte.
  TCvPackBitsReader reader = PackBitsFrom(bytes, EZArtStream);
  uint8_t extra = 0;
  // A successful extra ReadByte means the stream runs past one screen, so the file is rejected.
  if (!ReadStream(reader, nullptr, CvAtariSTScreenSize) || reader.ReadByte(extra)) return {};
  return ContentEvidence(ASource, ".eza");
}

void TCvAtariSTEZArtProfessionalEngine::Unpack(uint8_t* AScreen, int64_t ASize) {
  TCvPackBitsReader reader = PackBitsFrom(Source().Bytes(), EZArtStream);
  ReadStream(reader, AScreen, ASize);
}

// ---------------------------------------------------------------------------
// Paintworks

namespace {

constexpr int64_t PaintworksData = 128;

// Byte 63 holds the resolution in bits 4-5, the packed flag in bit 7 and the kind in the low four
// bits. For example 0x90 gives resolution 1, packed, kind 0, so two screens.
int32_t PaintworksResolution(const TCvByteView& AFile) { return (AFile.Byte(63) >> 4) & 3; }
bool IsPaintworksPacked(const TCvByteView& AFile) { return (AFile.Byte(63) & 0x80) != 0; }
// Pictures are two screens tall, screens and clips one.
int32_t PaintworksScreens(const TCvByteView& AFile) { return (AFile.Byte(63) & 15) == 0 ? 2 : 1; }

}  // namespace

TCvAtariSTPaintworksEngine::TCvAtariSTPaintworksEngine(TCvLoadSource& ASource) : TCvAtariSTUnpackingEngine(ASource) {
  const TCvByteView bytes = Source().Bytes();
  if (!IsPaintworksHeader(bytes)) RaiseTruncatedData();
  const int32_t resolution = PaintworksResolution(bytes);
  const int32_t screens = PaintworksScreens(bytes);
  SetResolution(resolution);
  // A two-screen picture is twice as tall, and FUnpackedSize below holds both screens.
  FHeight *= screens;
  FPacked = IsPaintworksPacked(bytes);
  // Packed files store each plane whole.
  if (FPacked) FLayout = StoredLayout(FLayout, 2);
  FUnpackedSize = int64_t(CvAtariSTScreenSize) * screens;
  FFormatName = "Paintworks";
  FDefaultExtension = GetPaintworksExtension(bytes);
  if (const int32_t words = AtariSTPaletteWords(resolution); words > 0) {
    FPaletteData = bytes.Sub(4, PaletteSize);
    DetectPaletteType(FPaletteData, words);
  }
  // Unpacked pixels are read straight from the file at offset 128.
  if (!FPacked) FPixelData = bytes.Sub(PaintworksData, FUnpackedSize);
}

TCvDetectResult TCvAtariSTPaintworksEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView bytes = ASource.Bytes();
  if (!IsPaintworksHeader(bytes)) return {};
  if (!HasPalette(ASource, 4, AtariSTPaletteWords(PaintworksResolution(bytes)))) return {};
  const int64_t size = int64_t(CvAtariSTScreenSize) * PaintworksScreens(bytes);
  if (IsPaintworksPacked(bytes)) {
    TCvPaintworksReader reader;
    reader.Init(bytes.From(PaintworksData));
    if (!ReadStream(reader, nullptr, size)) return {};
  } else if (bytes.Size() < size + PaintworksData) {
    return {};
  }
  return ContentEvidence(ASource, GetPaintworksExtension(bytes).c_str());
}

void TCvAtariSTPaintworksEngine::Unpack(uint8_t* AScreen, int64_t ASize) {
  TCvPaintworksReader reader;
  reader.Init(Source().Bytes().From(PaintworksData));
  ReadStream(reader, AScreen, ASize);
}

// ---------------------------------------------------------------------------
// Dali packed

namespace {

constexpr const char* DaliPKExtensions[3] = {".lpk", ".mpk", ".hpk"};
// The palette words for resolutions 0, 1 and 2, read from the start of the file.
constexpr int32_t DaliPKPaletteWords[3] = {16, 4, 2};

TCvDetectResult DetectDaliPK(TCvLoadSource& ASource, bool AValid, int32_t AResolution) {
  if (!AValid) return {};
  // ExactSize always holds because the header parse demands an exact size; a matching extension
  // adds one more flag.
  return TCvDetectResult(TCvDetectFlag::Content) | TCvDetectFlag::ExactSize |
         (ASource.Extension() == DaliPKExtensions[AResolution] ? TCvDetectResult(TCvDetectFlag::Extension)
                                                                : TCvDetectResult());
}

}  // namespace

TCvAtariSTDaliPKEngine::TCvAtariSTDaliPKEngine(TCvLoadSource& ASource, int32_t AResolution)
    : TCvAtariSTUnpackingEngine(ASource) {
  const TCvByteView bytes = Source().Bytes();
  // An unparseable file raises here, so FHeader is filled before any Unpack.
  if (!ParseDaliPKHeader(bytes, FHeader)) RaiseTruncatedData();
  SetResolution(AResolution);
  FFormatName = "Dali";
  FDefaultExtension = DaliPKExtensions[AResolution];
  FPaletteData = bytes.Sub(0, 2 * int64_t(DaliPKPaletteWords[AResolution]));
  DetectPaletteType(FPaletteData, DaliPKPaletteWords[AResolution]);
}

bool TCvAtariSTDaliPKEngine::IsValidFile(TCvLoadSource& ASource) {
  TCvDaliPKHeader header;
  return ParseDaliPKHeader(ASource.Bytes(), header) && DecodeColumnRuns(header, nullptr);
}

// The size is ignored: the column runs always fill one whole screen.
void TCvAtariSTDaliPKEngine::Unpack(uint8_t* AScreen, int64_t) { DecodeColumnRuns(FHeader, AScreen); }

TCvDetectResult TCvAtariSTDaliLPKEngine::Detect(TCvLoadSource& ASource) {
  return DetectDaliPK(ASource, IsValidFile(ASource), 0);
}

TCvDetectResult TCvAtariSTDaliMPKEngine::Detect(TCvLoadSource& ASource) {
  return DetectDaliPK(ASource, IsValidFile(ASource), 1);
}

TCvDetectResult TCvAtariSTDaliHPKEngine::Detect(TCvLoadSource& ASource) {
  return DetectDaliPK(ASource, IsValidFile(ASource), 2);
}

// ---------------------------------------------------------------------------
// ZZ ROUGH

TCvAtariSTZZROUGHEngine::TCvAtariSTZZROUGHEngine(TCvLoadSource& ASource) : TCvAtariSTUnpackingEngine(ASource) {
  // The parse also fills FPaletteData with the 32 bytes after the run count.
  if (!ParseZZRoughHeader(Source().Bytes(), FHeader, FPaletteData)) RaiseTruncatedData();
  SetResolution(0);
  FFormatName = "ZZ ROUGH";
  FDefaultExtension = ".rgh";
  DetectPaletteType(FPaletteData, 16);
}

TCvDetectResult TCvAtariSTZZROUGHEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView bytes = ASource.Bytes();
  TCvDaliPKHeader header;
  TCvByteView palette;
  // The signature is tested before the slower parse and the full column decode.
  if (!bytes.Matches(0, ZZRoughSignature, ZZRoughSignatureSize) || !ParseZZRoughHeader(bytes, header, palette) ||
      !IsAtariPalette(palette, 16) || !DecodeColumnRuns(header, nullptr))
    return {};
  return ContentEvidence(ASource, ".rgh");
}

void TCvAtariSTZZROUGHEngine::Unpack(uint8_t* AScreen, int64_t) { DecodeColumnRuns(FHeader, AScreen); }

// ---------------------------------------------------------------------------
// Crack Art

namespace {

constexpr const char* CrackArtExtensions[3] = {".ca1", ".ca2", ".ca3"};
// Four header bytes plus a 32-, 8- or 0-byte palette: 4+32 = 36, 4+8 = 12, 4+0 = 4.
constexpr int64_t CrackArtData[3] = {36, 12, 4};

}  // namespace

TCvAtariSTCrackArtEngine::TCvAtariSTCrackArtEngine(TCvLoadSource& ASource) : TCvAtariSTUnpackingEngine(ASource) {
  const TCvByteView bytes = Source().Bytes();
  if (!IsCrackArtHeader(bytes)) RaiseTruncatedData();
  // Byte 2 is the packed flag and byte 3 the resolution.
  std::memcpy(FHeader, bytes.Ptr(0, 4), 4);
  const int32_t resolution = FHeader[3];
  SetResolution(resolution);
  FFormatName = "Crack Art";
  FDefaultExtension = CrackArtExtensions[resolution];
  FPacked = FHeader[2] != 0;
  // FStream already starts at the data, so Unpack reads it from offset 0.
  FStream = bytes.From(CrackArtData[resolution]);
  if (!FPacked) FPixelData = FStream.Sub(0, CvAtariSTScreenSize);
  if (const int32_t words = AtariSTPaletteWords(resolution); words > 0) {
    FPaletteData = bytes.Sub(4, PaletteSize);
    DetectPaletteType(FPaletteData, words);
  }
}

TCvDetectResult TCvAtariSTCrackArtEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView bytes = ASource.Bytes();
  if (!IsCrackArtHeader(bytes)) return {};
  const int32_t resolution = bytes.Byte(3);
  if (!HasPalette(ASource, 4, AtariSTPaletteWords(resolution))) return {};
  const int64_t start = CrackArtData[resolution];
  if (bytes.Size() < start) return {};
  const int64_t length = bytes.Size() - start;
  if (bytes.Byte(2) != 0) {
    TCvCrackArtReader reader;
    reader.Init(bytes, start);
    // Four bytes or fewer hold only the escape, delta and stride, with no stream after them.
    if (length <= 4 || !reader.Decode(nullptr)) return {};
  } else if (length != CvAtariSTScreenSize) {
    return {};
  }
  return ContentEvidence(ASource, CrackArtExtensions[resolution]);
}

void TCvAtariSTCrackArtEngine::Unpack(uint8_t* AScreen, int64_t) {
  TCvCrackArtReader reader;
  reader.Init(FStream, 0);
  reader.Decode(AScreen);
}

// ---------------------------------------------------------------------------
// Imagic

namespace {

constexpr const char* ImagicExtensions[3] = {".ic1", ".ic2", ".ic3"};
constexpr int32_t ImagicPaletteWords[3] = {16, 4, 2};
// The escape byte sits at 66 and the stream starts right after it.
constexpr int64_t ImagicEscape = 66;
constexpr int64_t ImagicStream = 67;

}  // namespace

TCvAtariSTImagicEngine::TCvAtariSTImagicEngine(TCvLoadSource& ASource) : TCvAtariSTUnpackingEngine(ASource) {
  const TCvByteView bytes = Source().Bytes();
  if (!IsImagicHeader(bytes)) RaiseTruncatedData();
  const int32_t resolution = GetImagicResolution(bytes);
  SetResolution(resolution);
  FFormatName = "Imagic";
  FDefaultExtension = ImagicExtensions[resolution];
  // The palette begins at offset 6, with 16, 4 or 2 words by resolution.
  FPaletteData = bytes.Sub(6, 2 * int64_t(ImagicPaletteWords[resolution]));
  DetectPaletteType(FPaletteData, ImagicPaletteWords[resolution]);
  FEscape = bytes.Byte(ImagicEscape);
  FStream = bytes.From(ImagicStream);
}

TCvDetectResult TCvAtariSTImagicEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView bytes = ASource.Bytes();
  if (!IsImagicHeader(bytes)) return {};
  const int32_t resolution = GetImagicResolution(bytes);
  if (!IsAtariPaletteAt(ASource, 6, ImagicPaletteWords[resolution])) return {};
  TCvImagicReader reader;
  reader.Init(bytes.From(ImagicStream), bytes.Byte(ImagicEscape));
  if (!ReadStream(reader, nullptr, CvAtariSTScreenSize)) return {};
  return ContentEvidence(ASource, ImagicExtensions[resolution]);
}

void TCvAtariSTImagicEngine::Unpack(uint8_t* AScreen, int64_t) {
  // Written down byte columns; reads that fail leave zeros.
  TCvImagicReader reader;
  reader.Init(FStream, FEscape);
  // Each of the 160 byte columns is filled for all 200 rows before the next column begins.
  for (int32_t column = 0; column < 160; ++column)
    for (int32_t row = 0; row < 200; ++row) {
      uint8_t value = 0;
      if (reader.ReadByte(value)) AScreen[row * 160 + column] = value;
    }
}

// ---------------------------------------------------------------------------
// Tiny

namespace {

constexpr const char* TinyExtensions[6] = {".tn1", ".tn2", ".tn3", ".tn4", ".tn5", ".tn6"};
// The number of 16-bit words in one screen, which Detect must decode in full.
constexpr int32_t TinyWords = CvAtariSTScreenSize / 2;

// The stream offset of a Tiny file (33 or 37), or 0.
int64_t TinyStreamOffset(const TCvByteView& AFile) {
  // 33 is one mode byte plus 32 palette bytes; 37 adds four bytes of cycling data before the
  // palette.
  if (IsTinyHeader(AFile)) return 33;
  if (IsTinyAnimHeader(AFile)) return 37;
  return 0;
}

}  // namespace

TCvAtariSTTinyEngine::TCvAtariSTTinyEngine(TCvLoadSource& ASource) : TCvAtariSTUnpackingEngine(ASource) {
  const TCvByteView bytes = Source().Bytes();
  FStreamOffset = TinyStreamOffset(bytes);
  if (FStreamOffset == 0) RaiseTruncatedData();
  const int32_t mode = bytes.Byte(0);
  // Modes 0..5 map to resolutions 0..2, so modes 3, 4 and 5 repeat them.
  const int32_t resolution = mode % 3;
  SetResolution(resolution);
  FFormatName = "Tiny Stuff";
  FDefaultExtension = Source().Extension() == ".tny" ? ".tny" : TinyExtensions[mode];
  if (const int32_t words = AtariSTPaletteWords(resolution); words > 0) {
    // The palette lies just before the stream, at 1 or 5.
    FPaletteData = bytes.Sub(FStreamOffset - PaletteSize, PaletteSize);
    DetectPaletteType(FPaletteData, words);
  }
  if (mode == 3) {
    // The high nibble of byte 1 is the first colour and the low nibble the last; the range is used
    // only when the first is below the last.
    const int32_t left = bytes.Byte(1) >> 4;
    const int32_t right = bytes.Byte(1) & 15;
    const uint8_t speed = bytes.Byte(2);
    if (left < right) {
      const bool reverse = (speed & 0x80) != 0;
      // The high bit of the speed reverses the direction and the step is 256-speed+1, so 0x85
      // gives 124; forward 0x05 gives 6.
      FColorCycles.Add(left, right, reverse, (reverse ? 256 - speed : speed) + 1);
      FHasColorCycling = true;
    }
  }
}

TCvDetectResult TCvAtariSTTinyEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView bytes = ASource.Bytes();
  // Files of 40 bytes or fewer cannot hold a header and a stream.
  if (bytes.Size() <= 40) return {};
  const int64_t offset = TinyStreamOffset(bytes);
  if (offset == 0) return {};
  const int32_t mode = bytes.Byte(0);
  if (!HasPalette(ASource, offset - PaletteSize, AtariSTPaletteWords(mode % 3))) return {};
  TCvTinyReader reader;
  if (!reader.Init(bytes, offset)) return {};
  uint16_t word = 0;
  for (int32_t i = 0; i < TinyWords; ++i)
    if (!reader.ReadWord(word)) return {};
  TCvDetectResult result = SizeEvidence(ASource, TinyExtensions[mode]);
  // A ".tny" name adds the extension flag, since SizeEvidence only checks the name for the mode.
  if (ASource.Extension() == ".tny") result |= TCvDetectFlag::Extension;
  return result;
}

void TCvAtariSTTinyEngine::Unpack(uint8_t* AScreen, int64_t) {
  // Written down word columns: plane word w of group g, row after row.
  TCvTinyReader reader;
  reader.Init(Source().Bytes(), FStreamOffset);
  // The outer loop is the word slot within each 8-byte group, then the 20 groups, then the 200
  // rows. Each word lands big-endian at row*160 + group*8 + w*2, and a failed read stops the fill,
  // leaving zeros after it.
  for (int32_t w = 0; w < 4; ++w)
    for (int32_t group = 0; group < 20; ++group)
      for (int32_t row = 0; row < 200; ++row) {
        uint16_t word = 0;
        if (!reader.ReadWord(word)) return;
        uint8_t* p = AScreen + row * 160 + group * 8 + w * 2;
        p[0] = uint8_t(word >> 8);
        p[1] = uint8_t(word);
      }
}

}  // namespace CvOpenPlatformAtariSTPacked
