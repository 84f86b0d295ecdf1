/*
 * Reads Amiga and Atari IFF pictures of the ILBM and ACBM forms into bitmaps, and registers each
 * Amiga reader. A chunk walker yields the form's chunks one by one. Detection checks the header,
 * mode, palette and body chunks, and that the body unpacks to the size the header needs. The
 * engine's constructor records the chunks and keeps at most one line-palette chunk, then works out
 * the platform name, texts, color cycles and pixel aspect. Load decodes the body once, stored,
 * ByteRun1 or VDAT, and draws it as indexed, HAM6, HAM8 or 24/32-plane pixels, applying any line
 * palette line by line.
 */
#include "platforms/amiga-atari/CvOpenPlatformAmiga.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

#include "core/CvAnsi.h"
#include "platforms/amiga-atari/CvOpenPlatformAmigaAMOS.h"
#include "platforms/amiga-atari/CvOpenPlatformAmigaIFF.h"
#include "platforms/amiga-atari/CvPlatformAmiga.h"

namespace CvOpenPlatformAmiga {

using CvPlatformAmiga::IFFId;

namespace {

std::string ChunkText(const TCvByteView& AChunk) {
  // Bytes below 33 (controls and spaces) are trimmed from both ends of the chunk data. An absent
  // or all-blank chunk gives "", and data " Hi\0" gives "Hi".
  if (AChunk.Empty()) return {};
  const TCvByteView data = ChunkData(AChunk);
  int64_t first = 0;
  int64_t last = data.Size();
  while (first < last && data.Byte(first) < 33) ++first;
  while (last > first && data.Byte(last - 1) < 33) --last;
  // Texts are 8-bit characters of the Windows code page, as our writer stores them.
  return AnsiToUtf8(std::string_view(reinterpret_cast<const char*>(data.Data() + first), size_t(last - first)));
}

std::string Hex4(uint32_t AValue) {
  char text[16];
  // At least four uppercase hex digits, and wider values keep all their digits: 0x21000 gives
  // "21000".
  std::snprintf(text, sizeof text, "%04X", AValue);
  return text;
}

// Nearest integer, halves to the even neighbour.
int64_t RoundHalfEven(int64_t ANumerator, int64_t ADenominator) {
  // Callers pass a nonnegative numerator and positive denominator. Example (5, 2): q=2 and r=1; 2r
  // equals 2 and q is even, so 2. (7, 2) gives q=3, which is odd, so 4.
  int64_t q = ANumerator / ADenominator;
  const int64_t r = ANumerator % ADenominator;
  if (2 * r > ADenominator || (2 * r == ADenominator && (q & 1))) ++q;
  return q;
}

void SetColor(TCvPalette256& APalette, int32_t AIndex, const TCvStdRGBColor& AColor) {
  // Only writes an existing entry; the index must be below Count(), which is why callers extend
  // the palette first.
  APalette.PColors(AIndex)->InitStdRGBBytes(AColor.R, AColor.G, AColor.B);
}

void ExtendPalette(TCvPalette256& APalette, int32_t ACount) {
  while (APalette.Count() < ACount) APalette.AddRGB(0, 0, 0);
}

TCvStdRGBColor Color444(const TCvPaletteRGB& ARgb444, uint16_t AWord) {
  // The word's low 12 bits are 4-bit R, G, B, looked up at index R*256 + G*16 + B of the RGB444
  // palette. For example, 0x0F80 gives index 15*256 + 8*16 + 0 = 3968.
  return ARgb444.GetStdRGB(((AWord >> 8) & 15) * 256 + ((AWord >> 4) & 15) * 16 + (AWord & 15));
}

// The 4-bit level of an 8-bit component that lies on one (v x 17).
uint8_t Level4(uint8_t AValue) { return uint8_t((AValue + 8) / 17); }

// Red goes in bits 16 to 23, the same packing DrawHAM6Line and LoadDeep pass to SetPixel on 24-bit
// bitmaps.
int32_t RGBValue(const TCvStdRGBColor& AColor) { return (AColor.R << 16) | (AColor.G << 8) | AColor.B; }

// Width : height of the pixel aspects the IFF rules choose from.
double AspectRatio(int32_t AIndex) {
  // Only the indexes that ChooseAspect's tables produce have ratios of their own; any other index
  // is treated as square.
  switch (AIndex) {
    case 0: return 3.0 / 14;
    case 1: return 1.0 / 4;
    case 2: return 13.0 / 50;
    case 5: return 3.0 / 7;
    case 9: return 1.0 / 2;
    case 10: return 13.0 / 25;
    case 23: return 6.0 / 7;
    case 28: return 1.0;
    case 29: return 26.0 / 25;
    case 45: return 12.0 / 7;
    case 49: return 2.0;
    case 50: return 52.0 / 25;
    case 57: return 24.0 / 7;
    case 59: return 104.0 / 25;
    default: return 1.0;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Chunk walk and unpackers

void TCvIFFChunkWalker::Init(const TCvByteView& AFile) { Rest = AFile.Size() > 12 ? AFile.From(12) : TCvByteView(); }

// Each chunk is an 8-byte header, an id and a big-endian length, followed by its data. A chunk
// whose length runs past the file's end stops the walk. Before this, Init skips the 12-byte form
// header, and a file of 12 bytes or less yields nothing. Example: an "ANNO" chunk of length 3
// takes 11 bytes, and one pad byte is skipped unless the next four bytes read "RAST".
bool TCvIFFChunkWalker::Next(TCvByteView& AChunk) {
  if (Rest.Size() <= 7) return false;
  const uint64_t length = Rest.LongWordBE(4);
  // Computed in 64 bits, so a length near 2^32 cannot wrap past the size check.
  if (length + 8 > uint64_t(Rest.Size())) return false;
  AChunk = Rest.TakeFront(int64_t(length) + 8);
  // A "RAST" chunk after an odd-length chunk comes without the pad byte.
  if ((length & 1) && Rest.Size() > 3 && Rest.LongWordBE(0) != IFFId("RAST")) Rest.Skip(1);
  return true;
}

void TCvByteRun1Reader::Init(const TCvByteView& AChunk) {
  // ChunkData drops the 8-byte header, so the unpacker starts at the packed bytes.
  const TCvByteView data = ChunkData(AChunk);
  // A chunk never holds more than a load source, whose size is 32-bit.
  TCvPackBitsReader::Init(data.Data(), int32_t(std::min<int64_t>(data.Size(), INT32_MAX)), 0, TCvPackBits128::NoOp);
}

bool TCvVDATReader::Init(TCvByteView& AChunks) {
  Commands = TCvByteView();
  Data = TCvByteView();
  RunCount = 0;
  LiteralCount = 0;
  // Takes one whole VDAT chunk off the front of AChunks, so successive calls walk one chunk per
  // plane. It returns false only when no whole VDAT chunk is next.
  if (AChunks.Size() < 8 || AChunks.LongWordBE(0) != IFFId("VDAT")) return false;
  const uint64_t length = AChunks.LongWordBE(4);
  if (length + 8 > uint64_t(AChunks.Size())) return false;
  TCvByteView chunk = AChunks.TakeFront(int64_t(length) + 8);
  TCvByteView data = chunk.From(8);
  if (data.Size() < 2) return true;
  // The first data word is the offset, from the data start, of the pixel words. The command bytes
  // lie between that word and the offset. With 100 data bytes and w0 = 10, the commands are bytes
  // 2 to 9 and the words are bytes 10 to 99. An offset that is out of range leaves both views
  // empty: the call still succeeds, but ReadWord yields nothing.
  const int64_t w0 = data.WordBE(0);
  if (w0 < 2 || w0 > data.Size()) return true;
  Commands = data.Sub(2, w0 - 2);
  Data = data.From(w0);
  return true;
}

bool TCvVDATReader::ReadWord(uint16_t& AWord) {
  // The word is built with the first stored byte in its low half.
  auto takeWord = [this](uint16_t& AValue) {
    if (Data.Size() < 2) return false;
    const uint8_t* p = Data.Ptr(0, 2);
    AValue = uint16_t(p[0] | (p[1] << 8));
    Data.Skip(2);
    return true;
  };
  // Counts are big-endian words taken from the data stream, not from the commands.
  auto countWord = [this](int32_t& ACount) {
    if (Data.Size() < 2) return false;
    ACount = Data.WordBE(0);
    Data.Skip(2);
    return true;
  };
  // Command bytes work as follows. 0 reads a literal count from the data. 1 reads a run count and
  // then the run word. A negative n means -n literal words. Any other positive n means n copies of
  // the next data word. So command 3 followed by word 0x1234 yields that word three times. A
  // literal count of 0 just moves on to the next command.
  for (;;) {
    if (RunCount > 0) {
      --RunCount;
      AWord = RunWord;
      return true;
    }
    if (LiteralCount > 0) {
      --LiteralCount;
      if (!takeWord(AWord)) {
        // Drops the rest of a literal cut short by the data's end, so the next call moves on to
        // the next command.
        LiteralCount = 0;
        return false;
      }
      return true;
    }
    if (Commands.Empty()) return false;
    const int8_t c = int8_t(Commands.TakeByte());
    if (c == 0) {
      if (!countWord(LiteralCount)) return false;
    } else if (c == 1) {
      int32_t count = 0;
      if (!countWord(count) || count == 0) {
        // A zero run count drops all commands, so every later call returns false.
        Commands = TCvByteView();
        return false;
      }
      if (!takeWord(RunWord)) return false;
      RunCount = count;
    } else if (c < 0) {
      LiteralCount = -c;
    } else {
      if (!takeWord(RunWord)) return false;
      RunCount = c;
    }
  }
}

// ---------------------------------------------------------------------------
// Line palettes

TCvAmigaPCHG::TCvAmigaPCHG(const TCvByteView& AChunk, int32_t ALineCount) : FFlags(size_t(std::max(ALineCount, 0))) {
  // The 20 header bytes follow the chunk header. Word 0 is the compression, word 4 the signed
  // first line and word 6 the number of lines covered. FFlags has one entry per picture line. It
  // is set for lines that carry a change record, and a line count of 0 means no changes at all.
  const TCvByteView header = AChunk.Sub(8, 20);
  const int32_t lineCount = header.WordBE(6);
  if (lineCount == 0) {
    FEnded = true;
    return;
  }
  const TCvByteView data = AChunk.From(28);
  const int64_t d = data.Size();
  // A compression other than 1 reads the line mask and records straight from the chunk.
  // Compression 1 first unpacks them: a long with the tree's byte size, a long with the unpacked
  // size, then the tree words and the packed bits.
  if (header.WordBE(0) != 1) {
    ReadLineMask(header, data);
    return;
  }
  FEnded = true;
  if (d <= 7) return;
  const uint32_t s = data.LongWordBE(0);
  const uint32_t o = data.LongWordBE(4);
  // The tree size must be even, nonzero, and fit inside the data after the two longs.
  if ((s & 1) || s > uint64_t(d - 8) || s == 0) return;
  // More than a whole mask and the largest change set per line is no picture's.
  const uint64_t maskBytes = uint64_t((lineCount + 31) / 32) * 4;
  // For example, 200 lines allow 28 mask bytes plus 1022*200, so unpacked sizes above 204428 are
  // refused.
  if (o > maskBytes + 1022ull * uint64_t(lineCount)) return;
  std::vector<int16_t> tree(s / 2);
  for (size_t i = 0; i < tree.size(); ++i) tree[i] = int16_t(data.WordBE(8 + 2 * int64_t(i)));
  // FStream is later a view into FBuffer, so FBuffer must not be resized or moved after
  // ReadLineMask.
  FBuffer.resize(o);
  if (!DecompressPCHG(data.From(8 + int64_t(s)), FBuffer, tree)) return;
  // Until here FEnded stays true, so any failure leaves ApplyLine doing nothing.
  FEnded = false;
  ReadLineMask(header, TCvByteView(FBuffer.data(), int64_t(FBuffer.size())));
}

void TCvAmigaPCHG::ReadLineMask(const TCvByteView& AHeader, TCvByteView AData) {
  int32_t line = int16_t(AHeader.WordBE(4));
  const int32_t longs = (AHeader.WordBE(6) + 31) / 32;
  int32_t before = 0;
  for (int32_t i = 0; i < longs && AData.Size() >= 4; ++i) {
    const uint32_t mask = AData.LongWordBE(0);
    AData.Skip(4);
    for (int32_t bit = 31; bit >= 0; --bit, ++line) {
      if (!((mask >> bit) & 1)) continue;
      if (line < 0)
        ++before;
      else if (line < int32_t(FFlags.size()))
        FFlags[size_t(line)] = 1;
    }
  }
  // The change records follow the last mask long read.
  FStream = AData;
  FPending = before;
}

bool TCvAmigaPCHG::DecompressPCHG(TCvByteView ASource, std::vector<uint8_t>& ADest,
                                  const std::vector<int16_t>& ATree) {
  // An empty tree succeeds only when nothing is to be unpacked.
  if (ATree.empty()) return ADest.empty();
  // Walks a tree stored as signed words, starting from its last entry and reading bits high bit
  // first. A 1 bit either jumps back by half a negative entry or emits a nonnegative entry as a
  // byte. A 0 bit steps to the previous entry, which is a leaf when bit 8 is set and bit 15 is
  // clear. Each leaf returns to the root. Example: at node 10 holding -6, a 1 bit moves to node 7.
  const int32_t root = int32_t(ATree.size()) - 1;
  int32_t node = root;
  size_t written = 0;
  uint8_t bits = 0;
  int32_t bitsLeft = 0;
  while (written < ADest.size()) {
    if (bitsLeft == 0) {
      // Bits running out before the output is full, or a jump leaving the tree, fail the whole
      // unpack.
      if (ASource.Empty()) return false;
      bits = ASource.TakeByte();
      bitsLeft = 8;
    }
    const bool one = (bits & 0x80) != 0;
    bits = uint8_t(bits << 1);
    --bitsLeft;
    if (one) {
      const int16_t v = ATree[size_t(node)];
      if (v < 0) {
        node += v / 2;
        if (node < 0) return false;
      } else {
        ADest[written++] = uint8_t(v);
        node = root;
      }
    } else {
      if (--node < 0) return false;
      const uint16_t v = uint16_t(ATree[size_t(node)]);
      if ((v & 0x8100) == 0x0100) {
        ADest[written++] = uint8_t(v);
        node = root;
      }
    }
  }
  return true;
}

bool TCvAmigaPCHG::ApplyRecord(TCvPalette256& APalette, const TCvPaletteRGB& ARgb444) {
  // A record is a count of changes to registers 0 to 15, a count for registers 16 to 31, then one
  // word per change: its top 4 bits are the register within its bank, its low 12 bits an RGB444
  // color. With counts 1 and 1 and words 0x2F00 and 0x1008, register 2 becomes (15,0,0) and
  // register 17 becomes (0,0,8).
  if (FStream.Size() < 2) return false;
  const int32_t c16 = FStream.TakeByte();
  const int32_t c32 = FStream.TakeByte();
  for (int32_t i = 0; i < c16 + c32; ++i) {
    if (FStream.Size() < 2) return false;
    const uint16_t w = FStream.WordBE(0);
    FStream.Skip(2);
    const int32_t reg = (w >> 12) + (i < c16 ? 0 : 16);
    ExtendPalette(APalette, reg + 1);
    SetColor(APalette, reg, Color444(ARgb444, w));
  }
  return true;
}

void TCvAmigaPCHG::ApplyLine(int32_t ALine, bool ALaced, TCvPalette256& APalette, const TCvPaletteRGB& ARgb444) {
  // Records are consumed in stream order, one per flagged line, so this must be called for every
  // line in increasing order. After a failed record no further changes are made.
  if (FEnded) return;
  // Changes marked before the picture's first line take effect before it.
  for (; FPending > 0; --FPending)
    if (!ApplyRecord(APalette, ARgb444)) {
      FEnded = true;
      return;
    }
  // In laced pictures the flag of the next line, ALine + 1, decides.
  const int32_t line = ALaced ? ALine + 1 : ALine;
  if (line < 0 || line >= int32_t(FFlags.size()) || !FFlags[size_t(line)]) return;
  if (!ApplyRecord(APalette, ARgb444)) FEnded = true;
}

TCvAmigaBEAM::TCvAmigaBEAM(const TCvByteView& AChunk, int32_t ALineCount) {
  FData = AChunk.From(8);
  // There is one table of FEntries words per line. A chunk with 6400 data bytes for 200 lines
  // gives 3200 / 200 = 16 colors per line.
  FEntries = ALineCount > 0 ? int32_t((ChunkLength(AChunk) / 2) / uint32_t(ALineCount)) : 0;
}

void TCvAmigaBEAM::ApplyTable(int32_t ATable, TCvPalette256& APalette, const TCvPaletteRGB& ARgb444) const {
  // Only entries already present in the palette are set, and a table cut short by the chunk's end
  // stops there.
  const int64_t start = int64_t(ATable) * FEntries * 2;
  for (int32_t i = 0; i < FEntries; ++i) {
    if (!FData.Has(start + 2 * i, 2)) return;
    if (i < APalette.Count()) SetColor(APalette, i, Color444(ARgb444, FData.WordBE(start + 2 * i)));
  }
}

void TCvAmigaBEAM::ApplyLine(int32_t ALine, bool, TCvPalette256& APalette, const TCvPaletteRGB& ARgb444) {
  ApplyTable(ALine, APalette, ARgb444);
}

TCvAmigaSHAM::TCvAmigaSHAM(const TCvByteView& AChunk, int32_t ALineCount, bool ALaced) : FLaced(ALaced) {
  // The tables start after one extra word, and each line gets ((length - 2) / 2) / lines entries.
  // For example, length 6402 with 200 lines gives 16. In laced pictures the count is doubled and
  // one table serves each line pair.
  FData = AChunk.From(10);
  const uint32_t length = ChunkLength(AChunk);
  FEntries = ALineCount > 0 && length >= 2 ? int32_t(((length - 2) / 2) / uint32_t(ALineCount)) : 0;
  if (ALaced) FEntries *= 2;
}

void TCvAmigaSHAM::ApplyLine(int32_t ALine, bool, TCvPalette256& APalette, const TCvPaletteRGB& ARgb444) {
  // In laced pictures an odd line keeps the colors set for the even line before it.
  if (!FLaced) {
    ApplyTable(ALine, APalette, ARgb444);
  } else if ((ALine & 1) == 0) {
    // One table per line pair.
    ApplyTable(ALine / 2, APalette, ARgb444);
  }
}

TCvAmigaRAST::TCvAmigaRAST(const TCvByteView& AChunk, int32_t ALineCount)
    : FChunk(AChunk), FCount(ALineCount) {}

void TCvAmigaRAST::ApplyLine(int32_t ALine, bool, TCvPalette256& APalette, const TCvPaletteRGB&) {
  // Searches the 34-byte records for the first whose leading word equals the line; 16 color words
  // follow it. Each component is a 3-bit value plus a fourth bit above it, which becomes the low
  // bit of the 4-bit level: 0x0700 gives red level 14 (238), and 0x0F00 gives 15 (255). A line
  // without a record keeps the previous colors.
  ExtendPalette(APalette, 16);
  for (int32_t record = 0; record < FCount; ++record) {
    const int64_t offset = 8 + int64_t(record) * 34;
    if (!FChunk.Has(offset, 34)) return;
    if (FChunk.WordBE(offset) != ALine) continue;
    for (int32_t i = 0; i < 16; ++i) {
      const uint16_t w = FChunk.WordBE(offset + 2 + 2 * i);
      const int32_t r = 2 * ((w >> 8) & 7) + ((w >> 11) & 1);
      const int32_t g = 2 * ((w >> 4) & 7) + ((w >> 7) & 1);
      const int32_t b = 2 * (w & 7) + ((w >> 3) & 1);
      APalette.PColors(i)->InitStdRGBBytes(uint8_t(17 * r), uint8_t(17 * g), uint8_t(17 * b));
    }
    return;
  }
}

// ---------------------------------------------------------------------------
// The IFF frame

TCvAmigaIFFEngine::TCvAmigaIFFEngine(TCvLoadSource& ASource) : TCvSourceEngine(ASource) {}

TCvAmigaIFFEngine::~TCvAmigaIFFEngine() = default;

// -1 when there is no CAMG chunk, else the chunk's first data long.
int64_t TCvAmigaIFFEngine::GetDisplayMode() const { return FCamg.Empty() ? -1 : int64_t(FCamg.LongWordBE(8)); }

bool TCvAmigaIFFEngine::IsLaced() const { return !FCamg.Empty() && (FCamg.LongWordBE(8) & 4) != 0; }

// The monitor is the top 16 bits plus bit 12. The double-scan monitors judge resolution by mask
// 0x8005, and the others by 0x8024. For example, mode 0x21004 gives " PAL LoRes Laced". An
// unlisted monitor gives only the resolution words.
std::string TCvAmigaIFFEngine::GetDisplayText() const {
  if (FCamg.Empty()) return {};
  const uint32_t mode = FCamg.LongWordBE(8);
  const uint32_t monitor = mode & 0xFFFF1000u;
  std::string text;
  switch (monitor) {
    case 0x11000: text = " NTSC"; break;
    case 0x21000: text = " PAL"; break;
    case 0x31000: text = " VGA"; break;
    case 0x41000: text = " A2024"; break;
    case 0x61000: text = " EURO72"; break;
    case 0x71000: text = " EURO36"; break;
    case 0x81000: text = " SUPER72"; break;
    case 0x91000: text = " DBLNTSC"; break;
    case 0xA1000: text = " DBLPAL"; break;
    default: break;
  }
  if (monitor == 0x91000 || monitor == 0xA1000) {
    switch (mode & 0x8005) {
      case 0: text += " LoRes"; break;
      case 4: text += " LoRes NoFlicker"; break;
      case 5: text += " LoRes Laced"; break;
      case 0x8000: text += " HiRes"; break;
      case 0x8004: text += " HiRes NoFlicker"; break;
      case 0x8005: text += " HiRes Laced"; break;
      default: break;
    }
  } else {
    switch (mode & 0x8024) {
      case 0: text += " LoRes"; break;
      case 4: text += " LoRes Laced"; break;
      case 0x8000: text += " HiRes"; break;
      case 0x8004: text += " HiRes Laced"; break;
      case 0x8020: text += " SuperHiRes"; break;
      case 0x8024: text += " SuperHiRes Laced"; break;
      default: break;
    }
  }
  return text;
}

void TCvAmigaIFFEngine::ChooseAspect(int64_t AMode, int32_t APageWidth, int32_t APageHeight, int32_t AXAspect,
                                     int32_t AYAspect) {
  // Starts from the current default, so a path that matches nothing keeps it.
  int32_t index = int32_t(FDefaultPixelAspect);
  auto pageNTSC = [&] {
    static const int32_t table[][3] = {{1280, 400, 5}, {1280, 200, 0}, {640, 400, 23},
                                       {640, 200, 5},  {320, 400, 45}, {320, 200, 23}};
    for (const auto& t : table)
      if (APageWidth == t[0] && APageHeight == t[1]) {
        index = t[2];
        return true;
      }
    return false;
  };
  auto pagePAL = [&] {
    static const int32_t table[][3] = {{1280, 512, 29}, {1280, 256, 2}, {640, 512, 29},
                                       {640, 256, 10},  {320, 512, 50}, {320, 256, 29}};
    for (const auto& t : table)
      if (APageWidth == t[0] && APageHeight == t[1]) {
        index = t[2];
        return true;
      }
    return false;
  };
  auto nearest = [&](std::initializer_list<int32_t> ACandidates) {
    // Without both BMHD aspect numbers no candidate is chosen.
    if (AXAspect == 0 || AYAspect == 0) return;
    const double wanted = double(AXAspect) / AYAspect;
    double best = -1;
    for (int32_t candidate : ACandidates) {
      const double distance = std::fabs(AspectRatio(candidate) - wanted);
      // Ties keep the earlier candidate, because only a strictly smaller distance replaces the
      // best.
      if (best < 0 || distance < best) {
        best = distance;
        index = candidate;
      }
    }
  };
  const auto nearestNTSC = {0, 5, 23, 45, 57};
  const auto nearestPAL = {2, 10, 29, 50, 59};
  const auto nearestAll = {0, 1, 2, 5, 9, 10, 23, 28, 29, 45, 49, 50};
  auto byMode = [&](uint32_t AMask, std::initializer_list<std::pair<uint32_t, int32_t>> ATable) {
    for (const auto& entry : ATable)
      if ((uint32_t(AMode) & AMask) == entry.first) {
        index = entry.second;
        return true;
      }
    return false;
  };
  auto resolution = [&] {
    byMode(0x8024, {{0, 28}, {4, 49}, {0x8000, 9}, {0x8004, 28}, {0x8020, 1}, {0x8024, 9}});
  };

  // The fallbacks run in order. Without a CAMG, the NTSC page sizes are tried, then PAL, then the
  // nearest of all candidates. For NTSC, PAL and their double-scan monitors, the mode bits come
  // first, then that standard's page sizes, then its nearest list. For example, mode 0x21000 with
  // page 320x256 gives 29 from the mode bits.
  if (AMode == -1) {
    if (!pageNTSC() && !pagePAL()) nearest(nearestAll);
  } else {
    const uint32_t monitor = uint32_t(AMode) & 0xFFFF1000u;
    switch (monitor) {
      case 0x11000:
        if (!byMode(0x8024, {{0, 23}, {4, 45}, {0x8000, 5}, {0x8004, 23}, {0x8020, 0}, {0x8024, 5}}) && !pageNTSC())
          nearest(nearestNTSC);
        break;
      case 0x21000:
        if (!byMode(0x8024, {{0, 29}, {4, 50}, {0x8000, 10}, {0x8004, 29}, {0x8020, 2}, {0x8024, 10}}) && !pagePAL())
          nearest(nearestPAL);
        break;
      case 0x91000:
        if (!byMode(0x8005, {{0, 23}, {4, 45}, {5, 57}, {0x8000, 5}, {0x8004, 23}, {0x8005, 45}}) && !pageNTSC())
          nearest(nearestNTSC);
        break;
      case 0xA1000:
        if (!byMode(0x8005, {{0, 29}, {4, 50}, {5, 59}, {0x8000, 10}, {0x8004, 29}, {0x8005, 50}}) && !pagePAL())
          nearest(nearestPAL);
        break;
      // These two monitors keep the default the engine already had.
      case 0x31000:
      case 0x41000:
        break;
      case 0:
      case 0xFFFF0000u:
        if (!pageNTSC() && !pagePAL()) {
          // Here the resolution table runs after the nearest match and overrides it whenever the
          // masked mode bits appear in the table.
          nearest(nearestAll);
          resolution();
        }
        break;
      default:
        resolution();
        break;
    }
  }
  // The chosen index becomes the default and is added to the offered aspects; aspects set earlier
  // stay offered.
  FDefaultPixelAspect = TCvPixelAspect(index);
  FPixelAspects.set(size_t(index));
}

bool TCvAmigaIFFEngine::AcceptCRNG(const TCvByteView& AChunk) {
  // The chunk is 8 data bytes: a rate word at 10, a flags word at 12, and the low and high
  // registers at bytes 14 and 15. Accepted are flags using only bits 0 and 1 with bit 0 set, a
  // rate neither 0 nor 36, and low below high.
  if (AChunk.Size() < 16 || ChunkLength(AChunk) != 8) return false;
  const uint16_t rate = AChunk.WordBE(10);
  const uint16_t flags = AChunk.WordBE(12);
  return (flags & 0xFFFC) == 0 && (flags & 1) && rate != 0 && rate != 36 && AChunk.Byte(14) < AChunk.Byte(15);
}

bool TCvAmigaIFFEngine::AcceptCCRT(const TCvByteView& AChunk) {
  // The chunk is 14 data bytes: a signed direction word, low and high registers, then seconds and
  // microseconds longs. Direction must be 1 or -1, low below high, and the time nonnegative and
  // not zero.
  if (AChunk.Size() < 22 || ChunkLength(AChunk) != 14) return false;
  const int16_t direction = int16_t(AChunk.WordBE(8));
  const int32_t seconds = int32_t(AChunk.LongWordBE(12));
  const int32_t micros = int32_t(AChunk.LongWordBE(16));
  return (direction == 1 || direction == -1) && AChunk.Byte(10) < AChunk.Byte(11) && seconds >= 0 && micros >= 0 &&
         (seconds != 0 || micros != 0);
}

void TCvAmigaIFFEngine::TakeCycleChunk(uint32_t AId, const TCvByteView& AChunk, bool& ACrngClosed) {
  // CRNG chunks are collected until the first one rejected. ACrngClosed, kept by the caller across
  // the walk, makes every later CRNG ignored. Only the first acceptable CCRT is kept.
  if (AId == IFFId("CRNG")) {
    if (ACrngClosed) return;
    if (AcceptCRNG(AChunk))
      FCycleRanges.push_back(AChunk);
    else
      ACrngClosed = true;
  } else if (AId == IFFId("CCRT") && FCcrt.Empty() && AcceptCCRT(AChunk)) {
    FCcrt = AChunk;
  }
}

void TCvAmigaIFFEngine::DropInvalidCamgAndCmap() {
  // Invalid chunks are dropped rather than failing the read, so later code sees them as absent;
  // GetDisplayMode, for one, then gives -1.
  if (!FCamg.Empty() && !CvPlatformAmiga::IsValidCAMGChunk(FCamg)) FCamg = TCvByteView();
  if (!FCmap.Empty() && !CvPlatformAmiga::IsValidCMAPChunk(FCmap)) FCmap = TCvByteView();
}

void TCvAmigaIFFEngine::LoadTextChunks() {
  const std::string anno = ChunkText(FAnno);
  const std::string auth = ChunkText(FAuth);
  FComment = anno;
  // ANNO then AUTH, joined with "/" when both have text: "Title" and "Me" give "Title/Me".
  if (!auth.empty()) FComment = anno.empty() ? auth : anno + "/" + auth;
}

void TCvAmigaIFFEngine::MakeInfoText() {
  const TCvByteView file = Source().Bytes();
  // Starts with the form type from file bytes 8 to 11.
  std::string text = AnsiToUtf8(std::string_view(reinterpret_cast<const char*>(file.Ptr(8, 4)), 4));
  if (!FBmhd.Empty()) {
    // Appended piece by piece: GCC 12 misjudges the overlap of a chained
    // string sum here.
    text += ' ';
    // BMHD bytes 18 and 19, the first of which is the compression, as "c/x".
    text += std::to_string(FBmhd.Byte(18));
    text += '/';
    text += std::to_string(FBmhd.Byte(19));
  }
  if (!FCamg.Empty()) {
    const uint32_t mode = FCamg.LongWordBE(8);
    const uint32_t monitor = mode & 0xFFFF1000u;
    std::string name;
    switch (monitor) {
      case 0: name = "DEF"; break;
      case 0x11000: name = "NTSC"; break;
      case 0x21000: name = "PAL"; break;
      case 0x31000: name = "VGA"; break;
      case 0x41000: name = "A2024"; break;
      case 0x61000: name = "EURO72"; break;
      case 0x71000: name = "EURO36"; break;
      case 0x81000: name = "SUPER72"; break;
      case 0x91000: name = "DBLNTSC"; break;
      case 0xA1000: name = "DBLPAL"; break;
      default: name = Hex4(monitor); break;
    }
    // The mode masked with 0xEFFF keeps only its low 16 bits without bit 12, so mode 0x21004 gives
    // "PAL 0004".
    text += " " + name + " " + Hex4(mode & 0xEFFF);
  }
  static const uint32_t known[] = {IFFId("BMHD"), IFFId("PCHG"), IFFId("CAMG"), IFFId("CTBL"), IFFId("BEAM"),
                                   IFFId("SHAM"), IFFId("ANNO"), IFFId("CMAP"), IFFId("ABIT"), IFFId("BODY")};
  std::string others;
  TCvIFFChunkWalker walker;
  walker.Init(file);
  TCvByteView chunk;
  while (walker.Next(chunk)) {
    // Chunks not in the list are named in file order, slash-separated, as in "ILBM 1/0 PAL 0004
    // CRNG".
    if (std::find(std::begin(known), std::end(known), ChunkId(chunk)) != std::end(known)) continue;
    if (!others.empty()) others += "/";
    others += AnsiToUtf8(std::string_view(reinterpret_cast<const char*>(chunk.Data()), 4));
  }
  if (!others.empty()) text += " " + others;
  FDetails = text;
}

void TCvAmigaIFFEngine::DecodeBody() {
  const int64_t needed = BodyNeeded();
  const TCvByteView body = ChunkData(FBody);
  const int32_t compression = BmhdCompression();
  // A stored or ByteRun1 body whose data size equals the needed size is read in place. FBodyData
  // then points into the load source, which must outlive the drawing.
  if ((compression == 0 || compression == 1) && body.Size() == needed) {
    FBodyData = body.Data();
    return;
  }
  // Otherwise a zero-filled buffer of at least one byte receives the output, and output that runs
  // short leaves zeros.
  FBodyBuffer.assign(size_t(std::max<int64_t>(needed, 1)), 0);
  FBodyData = FBodyBuffer.data();
  switch (compression) {
    case 0:
      // A short body leaves the rest black.
      std::copy_n(body.Data(), size_t(std::min(body.Size(), needed)), FBodyBuffer.begin());
      break;
    // The unpacked bytes are taken in order until the needed count is reached or the packed data
    // ends.
    case 1: {
      TCvByteRun1Reader reader;
      reader.Init(FBody);
      uint8_t value = 0;
      for (int64_t i = 0; i < needed && reader.ReadByte(value); ++i) FBodyBuffer[size_t(i)] = value;
      break;
    }
    case 2: {
      const int64_t r = RowBytes();
      const int32_t planes = BmhdPlanes();
      const int32_t height = BmhdHeight();
      TCvByteView chunks = body;
      // There is one VDAT chunk per plane, and each yields word columns top to bottom. The word
      // for plane p, column k and row j goes to r*p + 2k + j*r*planes. For example, r=40 with 4
      // planes puts plane 1, column 0, row 2 at 40 + 0 + 320 = 360.
      for (int32_t p = 0; p < planes; ++p) {
        TCvVDATReader reader;
        if (!reader.Init(chunks)) break;
        uint16_t word = 0;
        for (int64_t k = 0; k < r / 2; ++k)
          for (int32_t j = 0; j < height; ++j) {
            // A missing word leaves zeros, and the loops go on.
            if (!reader.ReadWord(word)) continue;
            const int64_t offset = r * p + 2 * k + int64_t(j) * r * planes;
            if (offset + 2 > needed) continue;
            std::memcpy(&FBodyBuffer[size_t(offset)], &word, 2);
          }
      }
      break;
    }
    default:
      RaiseInternalError();
  }
}

const TCvPaletteRGB& TCvAmigaIFFEngine::GetRgb333() {
  // Created on first use and kept for the engine's life, so the returned reference stays valid.
  if (!FRgb333) FRgb333 = TCvPaletteRGB::Create(TCvPaletteType::ptRGB333, false);
  return *FRgb333;
}

const TCvPaletteRGB& TCvAmigaIFFEngine::GetRgb444() {
  if (!FRgb444) FRgb444 = TCvPaletteRGB::Create(TCvPaletteType::ptRGB444, false);
  return *FRgb444;
}

void TCvAmigaIFFEngine::LoadCMAP(int32_t ACount, bool A4Bit) {
  FPalette->Clear();
  // The palette is rebuilt with n black entries: ACount, or else 2^planes capped at 256. Then as
  // many entries as the CMAP holds are filled, and the rest stay black.
  const int32_t n = ACount ? ACount : (1 << std::min(BmhdPlanes(), 8));
  for (int32_t i = 0; i < n; ++i) FPalette->AddRGB(0, 0, 0);
  const int32_t k = std::min(n, CmapCount());
  const TCvPaletteRGB& rgb444 = GetRgb444();
  for (int32_t i = 0; i < k; ++i) {
    const uint8_t r = FCmap.Byte(8 + 3 * i);
    const uint8_t g = FCmap.Byte(9 + 3 * i);
    const uint8_t b = FCmap.Byte(10 + 3 * i);
    if (A4Bit)
      SetColor(*FPalette, i, rgb444.GetStdRGB((r >> 4) * 256 + (g & 0xF0) + (b >> 4)));
    else
      FPalette->PColors(i)->InitStdRGBBytes(r, g, b);
  }
}

void TCvAmigaIFFEngine::LoadCMAPAtariST(int32_t ACount) {
  FPalette->Clear();
  const int32_t n = ACount ? ACount : (1 << std::min(BmhdPlanes(), 8));
  for (int32_t i = 0; i < n; ++i) FPalette->AddRGB(0, 0, 0);
  const int32_t k = std::min(n, CmapCount());
  const TCvPaletteRGB& rgb333 = GetRgb333();
  for (int32_t i = 0; i < k; ++i) {
    const uint8_t r = FCmap.Byte(8 + 3 * i);
    const uint8_t g = FCmap.Byte(9 + 3 * i);
    const uint8_t b = FCmap.Byte(10 + 3 * i);
    // Each component keeps its top 3 bits, mapped through RGB333: (0xE0, 0x20, 0xFF) gives index
    // 7*64 + 1*8 + 7 = 463.
    SetColor(*FPalette, i, rgb333.GetStdRGB((r >> 5) * 64 + (g >> 5) * 8 + (b >> 5)));
  }
}

void TCvAmigaIFFEngine::AddHalfBrite() {
  // Entries 32 to 63 become entries 0 to 31 with each 4-bit level halved, rounding down, so level
  // 15 gives 7.
  ExtendPalette(*FPalette, 64);
  const TCvPaletteRGB& rgb444 = GetRgb444();
  for (int32_t i = 0; i < 32; ++i) {
    const TCvStdRGBColor c = FPalette->GetStdRGB(i);
    SetColor(*FPalette, 32 + i,
             rgb444.GetStdRGB((Level4(c.R) / 2) * 256 + (Level4(c.G) / 2) * 16 + Level4(c.B) / 2));
  }
}

uint32_t TCvAmigaIFFEngine::GetPlanarPixel(int32_t AX, const uint8_t*& ACursor, int32_t APlanes,
                                           int32_t AStep) const {
  // Plane p supplies bit p, taken from bit 7 - (x mod 8) of its current byte. Interleaved planes
  // are AStep apart; ACBM planes are AStep times the plane's row count apart. The cursor advances
  // after every eighth pixel, so x must run 0, 1, 2 and so on from a row's first byte.
  const int32_t shift = 7 - (AX & 7);
  const int64_t planeStep = FPlaneContiguous ? int64_t(AStep) * (FPlaneRows ? FPlaneRows : BmhdHeight()) : AStep;
  uint32_t value = 0;
  for (int32_t p = 0; p < APlanes; ++p) value |= uint32_t((ACursor[p * planeStep] >> shift) & 1) << p;
  if ((AX & 7) == 7) ++ACursor;
  return value;
}

void TCvAmigaIFFEngine::DrawHAM6Line(TCvBitmap& ABitmap, int32_t AY, const uint8_t* ALine, int32_t AStep) const {
  // The held color restarts from palette entry 0 on every line. In each 6-bit value, the top 2
  // bits either load a palette entry (0) or replace the blue (1), red (2) or green (3) level with
  // the low 4 bits. For example, values 0x05 then 0x2F give entry 5, then entry 5 with red at
  // level 15.
  const TCvStdRGBColor base = FPalette->GetStdRGB(0);
  int32_t r = Level4(base.R), g = Level4(base.G), b = Level4(base.B);
  const uint8_t* cursor = ALine;
  for (int32_t x = 0; x < FWidth; ++x) {
    const uint32_t v = GetPlanarPixel(x, cursor, 6, AStep);
    switch (v >> 4) {
      case 0: {
        const TCvStdRGBColor c = FPalette->GetStdRGB(int32_t(v & 15));
        r = Level4(c.R);
        g = Level4(c.G);
        b = Level4(c.B);
        break;
      }
      case 1: b = int32_t(v & 15); break;
      case 2: r = int32_t(v & 15); break;
      default: g = int32_t(v & 15); break;
    }
    ABitmap.SetPixel(x, AY, (17 * r << 16) | (17 * g << 8) | (17 * b));
  }
}

void TCvAmigaIFFEngine::AddColorCycles() {
  // Pictures with more than 8 planes or without a CMAP get no cycling.
  if (BmhdPlanes() > 8 || FCmap.Empty()) return;
  const int32_t n = CmapCount();
  // Kept CRNG ranges take precedence, and the CCRT is used only when there are none.
  if (!FCycleRanges.empty()) {
    for (const TCvByteView& range : FCycleRanges) {
      const int32_t low = range.Byte(14);
      const int32_t high = range.Byte(15);
      // Ranges whose low or high register lies beyond the CMAP are skipped.
      if (low >= n || high >= n) continue;
      // The rate becomes steps = rate*60/16384, rounded half-even, with 0 raised to 1. Rate 8192
      // gives 30 and is added; rate 16384 gives 60, so that range is left out.
      int64_t steps = RoundHalfEven(int64_t(range.WordBE(10)) * 60, 16384);
      if (steps == 0) steps = 1;
      if (steps < 60) {
        FColorCycles.Add(low, high, (range.WordBE(12) & 2) != 0, int32_t(steps));
        FHasColorCycling = true;
      }
    }
  } else if (!FCcrt.Empty() && FCcrt.Byte(10) < n && FCcrt.Byte(11) < n) {
    // The period becomes steps = microseconds*60/10^6, rounded half-even and capped at INT32_MAX:
    // 0 s and 500000 us give 30. Direction 1 passes true.
    const int64_t micros = int64_t(int32_t(FCcrt.LongWordBE(12))) * 1000000 + int32_t(FCcrt.LongWordBE(16));
    int64_t steps = RoundHalfEven(micros * 60, 1000000);
    if (steps == 0) steps = 1;
    FColorCycles.Add(FCcrt.Byte(10), FCcrt.Byte(11), int16_t(FCcrt.WordBE(8)) == 1,
                     int32_t(std::min<int64_t>(steps, INT32_MAX)));
    FHasColorCycling = true;
  }
}

// ---------------------------------------------------------------------------
// ILBM and ACBM

TCvDetectResult TCvAmigaILBMEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView file = ASource.Bytes();
  // Accepts an ILBM or ACBM form with one valid BMHD, at most one valid CAMG and CMAP, and one
  // BODY or ABIT. A second copy of any of these rejects the file.
  if (file.Size() <= 12) return {};
  if (!CvPlatformAmiga::IsIFFForm(file, IFFId("ILBM")) && !CvPlatformAmiga::IsIFFForm(file, IFFId("ACBM")))
    return {};
  TCvByteView bmhd, camg, cmap, body;
  TCvIFFChunkWalker walker;
  walker.Init(file);
  TCvByteView chunk;
  while (walker.Next(chunk)) {
    const uint32_t id = ChunkId(chunk);
    if (id == IFFId("BMHD")) {
      if (!bmhd.Empty() || !CvPlatformAmiga::IsValidILBMBMHD(chunk)) return {};
      bmhd = chunk;
    } else if (id == IFFId("CAMG")) {
      if (!camg.Empty() || !CvPlatformAmiga::IsValidCAMGChunk(chunk)) return {};
      camg = chunk;
    } else if (id == IFFId("CMAP")) {
      if (!cmap.Empty() || !CvPlatformAmiga::IsValidCMAPChunk(chunk)) return {};
      cmap = chunk;
    } else if (id == IFFId("BODY") || id == IFFId("ABIT")) {
      if (!body.Empty()) return {};
      body = chunk;
    }
  }
  if (bmhd.Empty() || body.Empty()) return {};
  const int32_t planes = bmhd.Byte(16);
  const int32_t compression = bmhd.Byte(18);
  if (compression == 2 && !CvPlatformAmiga::HasVDATChunks(body, planes)) return {};
  // Depths 1 to 8 need a CMAP; 24 and 32 planes need none; every other depth fails.
  if (planes >= 1 && planes <= 8) {
    if (cmap.Empty()) return {};
  } else if (planes != 24 && planes != 32) {
    return {};
  }
  const int64_t rowBytes = ((bmhd.WordBE(8) + 15) / 16) * 2;
  // The needed size is the word-aligned row bytes times the height times the planes, plus one
  // plane when byte 17 is 1. For example, 320x200 with 5 planes and byte 17 not 1 needs 40*200*5 =
  // 40000 bytes.
  const int64_t needed = rowBytes * bmhd.WordBE(10) * (planes + (bmhd.Byte(17) == 1 ? 1 : 0));
  const int64_t length = ChunkLength(body);
  // VDAT bodies are checked only by HasVDATChunks above. A ByteRun1 body must unpack to at least
  // the needed bytes. A stored body fails only when shorter.
  if (compression != 2 && length != needed) {
    int64_t count = 0;
    if (compression == 1) {
      TCvByteRun1Reader reader;
      reader.Init(body);
      uint8_t value = 0;
      while (count < needed && reader.ReadByte(value)) ++count;
    } else if (compression == 0) {
      count = length;
    } else {
      RaiseInternalError();
    }
    if (count < needed) return {};
  }
  TCvDetectResult result = TCvDetectFlag::Content | TCvDetectFlag::ExactSize;
  if (ASource.Extension() == ".iff") result |= TCvDetectFlag::Extension;
  return result;
}

TCvAmigaILBMEngine::TCvAmigaILBMEngine(TCvLoadSource& ASource) : TCvAmigaIFFEngine(ASource) {
  const TCvByteView file = ASource.Bytes();
  // ACBM stores each plane whole, one after another, instead of interleaving planes row by row.
  FPlaneContiguous = file.LongWordBE(8) == IFFId("ACBM");
  bool crngClosed = false;
  TCvIFFChunkWalker walker;
  walker.Init(file);
  TCvByteView chunk;
  // The last chunk of each kind is kept. Unlisted ids go to TakeCycleChunk, which keeps CRNG and
  // CCRT chunks and ignores the rest.
  while (walker.Next(chunk)) {
    const uint32_t id = ChunkId(chunk);
    if (id == IFFId("BMHD")) FBmhd = chunk;
    else if (id == IFFId("PCHG")) FPchg = chunk;
    else if (id == IFFId("CAMG")) FCamg = chunk;
    else if (id == IFFId("AUTH")) FAuth = chunk;
    else if (id == IFFId("CTBL") || id == IFFId("BEAM")) FLineTable = chunk;
    else if (id == IFFId("SHAM")) FSham = chunk;
    else if (id == IFFId("ANNO")) FAnno = chunk;
    else if (id == IFFId("CMAP")) FCmap = chunk;
    else if (id == IFFId("BODY") || id == IFFId("ABIT")) FBody = chunk;
    else if (id == IFFId("RAST")) FRast = chunk;
    else TakeCycleChunk(id, chunk, crngClosed);
  }
  // What detection proved of the file; a reader made without it fails clearly.
  if (FBmhd.Empty() || !CvPlatformAmiga::IsValidILBMBMHD(FBmhd) || FBody.Empty()) RaiseTruncatedData();
  DropInvalidCamgAndCmap();

  const int32_t planes = BmhdPlanes();
  FWidth = BmhdWidth();
  FHeight = BmhdHeight();
  // A one-line laced picture keeps its line.
  if (IsLaced() && (FHeight & 1) && FHeight > 1) --FHeight;
  FBits = planes;

  // Pictures deeper than 8 planes use no line palettes and no cycling.
  if (planes > 8) {
    FPchg = FLineTable = FSham = FRast = FCcrt = TCvByteView();
    FCycleRanges.clear();
  } else {
    // At most one line-palette chunk survives, chosen in the order PCHG, CTBL or BEAM, SHAM, RAST.
    // An invalid one is dropped before the next kind is considered.
    if (!FPchg.Empty() && CvPlatformAmiga::IsValidPCHGChunk(FPchg)) {
      FLineTable = FSham = FRast = TCvByteView();
    } else {
      FPchg = TCvByteView();
      if (!FLineTable.Empty() && CvPlatformAmiga::IsValidCTBLChunk(FLineTable, FHeight, planes)) {
        FSham = FRast = TCvByteView();
      } else {
        FLineTable = TCvByteView();
        if (!FSham.Empty() && CvPlatformAmiga::IsValidSHAMChunk(FSham, FHeight, planes)) {
          FRast = TCvByteView();
        } else {
          FSham = TCvByteView();
          if (!FRast.Empty() && !CvPlatformAmiga::IsValidRASTChunk(FRast, FHeight)) FRast = TCvByteView();
        }
      }
    }
  }
  const bool lineChunk = !FPchg.Empty() || !FLineTable.Empty() || !FSham.Empty() || !FRast.Empty();

  LoadTextChunks();
  MakeInfoText();

  // A RAST chunk names the Atari STE. A VDAT body with 1 to 4 planes, or a .bl1 to .bl3 extension,
  // names the Atari ST.
  const std::string& extension = ASource.Extension();
  if (!FRast.Empty())
    FPlatformName = "Atari STE";
  else if (IsAtariST() || extension == ".bl1" || extension == ".bl2" || extension == ".bl3")
    FPlatformName = "Atari ST";
  else
    FPlatformName = "Amiga";

  // Gives for example " PAL LoRes Laced EHB image".
  std::string suffix = GetDisplayText();
  if (IsEHB()) suffix += " EHB";
  if (IsHAM6()) suffix += " HAM6";
  if (IsHAM8()) suffix += " HAM8";
  if (!FPchg.Empty()) suffix += " PCHG";
  if (!FLineTable.Empty()) suffix += " CTBL";
  if (!FSham.Empty()) suffix += " SHAM";
  if (!FRast.Empty()) suffix += " RAST";
  FSuffix = suffix + " image";
  FDefaultExtension = ".iff";

  // The choice offers 8-bit or 4-bit CMAP reading, and BMHD byte 19 picks the default.
  if (OffersFivePlaneChoice()) {
    FPaletteTypes = {TCvPaletteType::ptRGB888, TCvPaletteType::ptRGB444};
    FPaletteType = FBmhd.Byte(19) == 0x80 ? TCvPaletteType::ptRGB888 : TCvPaletteType::ptRGB444;
  }
  // Cycles are read only for plain indexed pictures without HAM or a line palette.
  if (!IsHAM6() && !IsHAM8() && !lineChunk) AddColorCycles();

  // Atari pictures always get the 5:6 aspect, whatever their CAMG says.
  if (IsAtariST() || !FRast.Empty()) {
    FDefaultPixelAspect = TCvPixelAspect::pa5x6;
    FPixelAspects.set(size_t(TCvPixelAspect::pa5x6));
  } else {
    // The page width and height are BMHD words 24 and 26, and the aspect numbers are bytes 22 and
    // 23.
    ChooseAspect(GetDisplayMode(), FBmhd.WordBE(24), FBmhd.WordBE(26), FBmhd.Byte(22), FBmhd.Byte(23));
  }
}

bool TCvAmigaILBMEngine::IsAtariST() const { return BmhdCompression() == 2 && BmhdPlanes() < 5; }

bool TCvAmigaILBMEngine::IsHAM6() const {
  // Six planes, with either a 16-entry CMAP or CAMG bit 0x800.
  return BmhdPlanes() == 6 && (CmapCount() == 16 || (GetDisplayMode() >= 0 && (GetDisplayMode() & 0x800)));
}

bool TCvAmigaILBMEngine::IsHAM8() const {
  // Eight planes, with either a 64-entry CMAP or CAMG bit 0x800.
  return BmhdPlanes() == 8 && (CmapCount() == 64 || (GetDisplayMode() >= 0 && (GetDisplayMode() & 0x800)));
}

bool TCvAmigaILBMEngine::IsEHB() const {
  // Six planes that are not HAM, with at most 32 CMAP entries or CAMG bit 0x80. Any other 6-plane
  // picture is drawn as plain 64 colors.
  return BmhdPlanes() == 6 && !IsHAM6() && !IsHAM8() &&
         (CmapCount() <= 32 || (GetDisplayMode() >= 0 && (GetDisplayMode() & 0x80)));
}

bool TCvAmigaILBMEngine::OffersFivePlaneChoice() const {
  // Only 5-plane Amiga pictures without HAM, a line palette or a double-scan monitor get the
  // choice.
  if (BmhdPlanes() != 5 || IsHAM6() || IsHAM8() || IsAtariST()) return false;
  if (!FPchg.Empty() || !FLineTable.Empty() || !FSham.Empty() || !FRast.Empty()) return false;
  const int64_t mode = GetDisplayMode();
  const uint32_t monitor = uint32_t(mode) & 0xFFFF1000u;
  return mode == -1 || (monitor != 0x91000 && monitor != 0xA1000);
}

std::unique_ptr<TCvAmigaBasePCHG> TCvAmigaILBMEngine::CreateLinePalette() {
  // The order matches the constructor's choice, which has already left at most one of these
  // chunks.
  if (!FPchg.Empty()) return std::make_unique<TCvAmigaPCHG>(FPchg, FHeight);
  if (!FLineTable.Empty()) return std::make_unique<TCvAmigaBEAM>(FLineTable, FHeight);
  if (!FSham.Empty()) return std::make_unique<TCvAmigaSHAM>(FSham, FHeight, IsLaced());
  if (!FRast.Empty()) return std::make_unique<TCvAmigaRAST>(FRast, FHeight);
  return nullptr;
}

void TCvAmigaILBMEngine::LoadPalette(int32_t ACount, bool A4Bit) {
  // EHB always reads the CMAP at 4 bits, because AddHalfBrite halves 4-bit levels.
  LoadCMAP(ACount, A4Bit || IsEHB());
  if (IsEHB()) AddHalfBrite();
}

int64_t TCvAmigaILBMEngine::LineStep() const {
  // ACBM rows of plane 0 follow each other directly. Interleaved rows hold every stored plane, so
  // the next row starts RowBytes * StoredPlanes on.
  return FPlaneContiguous ? RowBytes() : int64_t(RowBytes()) * StoredPlanes();
}

std::unique_ptr<TCvBitmap> TCvAmigaILBMEngine::Load() {
  const int32_t planes = BmhdPlanes();
  const bool indexed = planes >= 1 && planes <= 8;
  if (!indexed && planes != 24 && planes != 32) return nullptr;
  // The body is decoded once, and later loads reuse FBodyData.
  if (!FBodyData) DecodeBody();
  if (!indexed) return LoadDeep();
  GetRgb444();
  if (IsHAM6()) return LoadHAM6();
  if (IsHAM8()) return LoadHAM8();
  return LoadIndexed();
}

std::unique_ptr<TCvBitmap> TCvAmigaILBMEngine::LoadIndexed() {
  const int32_t planes = BmhdPlanes();
  std::unique_ptr<TCvAmigaBasePCHG> linePalette = IsAtariST() ? nullptr : CreateLinePalette();
  if (IsAtariST()) {
    LoadCMAPAtariST(0);
  } else {
    const int64_t mode = GetDisplayMode();
    const uint32_t monitor = uint32_t(mode) & 0xFFFF1000u;
    // A line palette forces 4-bit colors, and a double-scan monitor or 6 or more planes forces
    // 8-bit. A 5-plane choice follows the user's palette type. Otherwise 4-bit is used unless BMHD
    // byte 19 is 0x80.
    bool fourBit;
    if (linePalette)
      fourBit = true;
    else if (mode != -1 && (monitor == 0x91000 || monitor == 0xA1000))
      fourBit = false;
    else if (planes >= 6)
      fourBit = false;
    else if (OffersFivePlaneChoice())
      fourBit = FPaletteType == TCvPaletteType::ptRGB444;
    else
      fourBit = FBmhd.Byte(19) != 0x80;
    LoadPalette(0, fourBit);
  }

  std::unique_ptr<TCvBitmap> bitmap;
  // With a line palette, colors change per line, so the output is 24-bit and each pixel takes its
  // color after that line's changes.
  if (linePalette)
    bitmap = std::make_unique<TCvBitmap24>(FWidth, FHeight);
  else if (planes == 1)
    bitmap = std::make_unique<TCvBitmap1>(FWidth, FHeight, FPalette.get());
  else if (planes <= 4)
    bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  else
    bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());

  const TCvPaletteRGB& rgb444 = GetRgb444();
  const int32_t r = RowBytes();
  const uint8_t* line = FBodyData;
  for (int32_t y = 0; y < FHeight; ++y, line += LineStep()) {
    const uint8_t* cursor = line;
    if (linePalette) {
      linePalette->ApplyLine(y, IsLaced(), *FPalette, rgb444);
      // The half-brite entries are rebuilt after each line's changes so they follow the new base
      // colors.
      if (IsEHB()) AddHalfBrite();
      for (int32_t x = 0; x < FWidth; ++x)
        bitmap->SetPixel(x, y, RGBValue(FPalette->GetStdRGB(int32_t(GetPlanarPixel(x, cursor, planes, r)))));
    } else {
      for (int32_t x = 0; x < FWidth; ++x) bitmap->SetPixel(x, y, int32_t(GetPlanarPixel(x, cursor, planes, r)));
    }
  }
  // The palette then holds only the last line's colors, so it is emptied.
  if (linePalette) FPalette->Clear();
  return bitmap;
}

std::unique_ptr<TCvBitmap> TCvAmigaILBMEngine::LoadHAM6() {
  LoadPalette(16, true);
  std::unique_ptr<TCvAmigaBasePCHG> linePalette = CreateLinePalette();
  auto bitmap = std::make_unique<TCvBitmap24>(FWidth, FHeight);
  const TCvPaletteRGB& rgb444 = GetRgb444();
  const uint8_t* line = FBodyData;
  for (int32_t y = 0; y < FHeight; ++y, line += LineStep()) {
    // Changes are applied before each line, so the base colors that HAM loads can differ from line
    // to line.
    if (linePalette) linePalette->ApplyLine(y, IsLaced(), *FPalette, rgb444);
    DrawHAM6Line(*bitmap, y, line, RowBytes());
  }
  FPalette->Clear();
  return bitmap;
}

std::unique_ptr<TCvBitmap> TCvAmigaILBMEngine::LoadHAM8() {
  // HAM8 uses a 64-entry 8-bit palette, and the held color restarts from entry 0 on each line.
  LoadPalette(64, false);
  auto bitmap = std::make_unique<TCvBitmap24>(FWidth, FHeight);
  const int32_t rowBytes = RowBytes();
  const uint8_t* line = FBodyData;
  for (int32_t y = 0; y < FHeight; ++y, line += LineStep()) {
    TCvStdRGBColor held = FPalette->GetStdRGB(0);
    const uint8_t* cursor = line;
    for (int32_t x = 0; x < FWidth; ++x) {
      const uint32_t v = GetPlanarPixel(x, cursor, 8, rowBytes);
      const uint8_t d = uint8_t(v & 63);
      switch (v >> 6) {
        case 0: held = FPalette->GetStdRGB(d); break;
        // A modify sets a component's top 6 bits and keeps its low 2: held B 0x03 with value 0x7F
        // gives B = 3 | 252 = 255.
        case 1: held.B = uint8_t((held.B & 3) | (d << 2)); break;
        case 2: held.R = uint8_t((held.R & 3) | (d << 2)); break;
        default: held.G = uint8_t((held.G & 3) | (d << 2)); break;
      }
      bitmap->SetPixel(x, y, RGBValue(held));
    }
  }
  return bitmap;
}

std::unique_ptr<TCvBitmap> TCvAmigaILBMEngine::LoadDeep() {
  const int32_t planes = BmhdPlanes();
  auto bitmap = std::make_unique<TCvBitmap24>(FWidth, FHeight);
  const int32_t rowBytes = RowBytes();
  const uint8_t* line = FBodyData;
  for (int32_t y = 0; y < FHeight; ++y, line += LineStep()) {
    const uint8_t* cursor = line;
    for (int32_t x = 0; x < FWidth; ++x) {
      const uint32_t v = GetPlanarPixel(x, cursor, planes, rowBytes);
      // Planes 0 to 7 give red, 8 to 15 green and 16 to 23 blue. With 32 planes, planes 24 to 31
      // are read but dropped.
      bitmap->SetPixel(x, y, int32_t(((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF)));
    }
  }
  return bitmap;
}

void RegisterAmigaSourceEngines() {
  // Registration order breaks ties between readers of equal evidence, so ILBM comes first among
  // the Amiga readers.
  RegisterSourceEngine(SourceEngineClass<TCvAmigaILBMEngine>("TCvAmigaILBMEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvAmigaRGB8Engine>("TCvAmigaRGB8Engine"));
  RegisterSourceEngine(SourceEngineClass<TCvAmigaRGBNEngine>("TCvAmigaRGBNEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvAmigaPBMEngine>("TCvAmigaPBMEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvAmigaANIMEngine>("TCvAmigaANIMEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvAmigaDEEPEngine>("TCvAmigaDEEPEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvAmigaAMOSEngine>("TCvAmigaAMOSEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvAmigaAMOSSpriteBankEngine>("TCvAmigaAMOSSpriteBankEngine"));
}

}  // namespace CvOpenPlatformAmiga
