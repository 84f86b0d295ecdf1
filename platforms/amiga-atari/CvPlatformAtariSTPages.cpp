/*
 * Header tests and stream decoders for Atari page formats. Each reader is a cursor: a byte view
 * consumed from its front plus the state of the current run, so repeated ReadByte or ReadRow calls
 * pull the picture out piece by piece. Run counts carry over between calls, so a run can span
 * rows. Init resets the whole struct and must come first. The decoders take a null output to check
 * a stream without writing, which is how detection proves a file before Load allocates the buffer.
 */
#include "platforms/amiga-atari/CvPlatformAtariSTPages.h"

#include <algorithm>
#include <cstring>

#include "app/sources/CvDepack.h"
#include "core/CvPictureCodec.h"
#include "platforms/amiga-atari/CvPlatformAtariST.h"

namespace CvPlatformAtariSTPages {

// The buffer bound keeps a tiny header from asking for more bytes than the depacker would ever
// accept.
bool IsPageSize(int64_t AWidth, int64_t AHeight, int64_t ABufferBytes) {
  return IsPictureSize(AWidth, AHeight) && ABufferBytes >= 0 &&
         ABufferBytes <= int64_t(CvIceMaxUnpackedSize);
}

void CheckPageSize(int64_t AWidth, int64_t AHeight, int64_t ABufferBytes) {
  CheckPictureSize(AWidth, AHeight);
  if (ABufferBytes < 0 || ABufferBytes > int64_t(CvIceMaxUnpackedSize))
    throw Exception("The picture is too large (" + std::to_string(AWidth) + " x " + std::to_string(AHeight) +
                    " pixels need " + std::to_string(ABufferBytes) + " bytes; at most " +
                    std::to_string(CvIceMaxUnpackedSize) + " are accepted)");
}

// ---------------------------------------------------------------------------
// GEM

TCvGemImageHeader ReadGemImageHeader(const TCvByteView& AFile) {
  TCvGemImageHeader header;
  header.Version = AFile.WordBE(0);
  // The length field counts words, so 8 means the 16-byte base header and no extension.
  header.HeaderLength = int64_t(AFile.WordBE(2)) * 2;
  header.Planes = AFile.WordBE(4);
  header.PatternLength = AFile.WordBE(6);
  header.PixelWidth = AFile.WordBE(8);
  header.PixelHeight = AFile.WordBE(10);
  header.Width = AFile.WordBE(12);
  header.Height = AFile.WordBE(14);
  return header;
}

bool IsGemImageHeader(const TCvByteView& AFile) {
  if (AFile.Size() < 17) return false;
  const TCvGemImageHeader h = ReadGemImageHeader(AFile);
  // HeaderLength below the size leaves at least one byte of compressed data.
  return h.Version <= 3 && h.HeaderLength >= 16 && h.HeaderLength < AFile.Size() && h.PatternLength >= 1 &&
         h.PatternLength <= 8 && h.Width >= 1 && h.Height >= 1;
}

TCvGemImageVariant GetGemImageVariant(const TCvByteView& AFile) {
  // The order matters: STTT is tested before XIMG and TIMG, and an extension of exactly 2 bytes
  // marked 00 03 is Ventura, while a longer one marked 00 80 is HyperPaint.
  const int64_t extension = ReadGemImageHeader(AFile).HeaderLength - 16;
  auto named = [&](const char* AName) { return AFile.Matches(16, AName, 4); };
  auto marked = [&](uint8_t ASecond) { return AFile.Byte(16) == 0x00 && AFile.Byte(17) == ASecond; };
  if (extension == 0) return TCvGemImageVariant::gvPlain;
  if (extension > 6 && named("STTT")) return TCvGemImageVariant::gvSTTT;
  if (extension >= 6 && named("XIMG")) return TCvGemImageVariant::gvXIMG;
  if (extension >= 4 && named("TIMG")) return TCvGemImageVariant::gvTIMG;
  if (extension > 2 && marked(0x80)) return TCvGemImageVariant::gvHyperPaint;
  if (extension == 2 && marked(0x03)) return TCvGemImageVariant::gvVentura;
  return TCvGemImageVariant::gvNone;
}

// Width 20 gives a 4-byte stride but 3 row bytes, so the decoder never writes the last byte of
// each plane row.
int64_t GemStride(int64_t AWidth) { return (AWidth + 15) / 16 * 2; }

int64_t GemRowBytes(int64_t AWidth) { return (AWidth + 7) / 8; }

void GemImageReader::Init(const TCvByteView& AData, int32_t APatternLength) {
  // Assigning a fresh reader clears every run count, so nothing from an earlier stream leaks in.
  if (APatternLength < 1 || APatternLength > int32_t(Pattern.size())) RaiseInternalError();
  *this = GemImageReader();
  Data = AData;
  PatternLength = APatternLength;
}

int32_t GemImageReader::ReadLineRepeat() {
  // Only a pending solid run stops the check; 00 00 FF 03 is consumed and gives 3.
  if (SolidCount > 0 || Data.Size() < 4 || Data.Byte(0) != 0x00 || Data.Byte(1) != 0x00 || Data.Byte(2) != 0xFF)
    return 1;
  const int32_t count = Data.Byte(3);
  Data.Skip(4);
  return count;
}

bool GemImageReader::ReadControl() {
  if (Data.Empty()) return false;
  const uint8_t control = Data.TakeByte();
  // 00 n with n non-zero starts n repeats of the next PatternLength bytes; 00 00 n starts a keep
  // run of n + 1 bytes.
  if (control == 0x00) {
    if (Data.Empty()) return false;
    const uint8_t count = Data.TakeByte();
    if (count != 0) {
      if (Data.Size() < PatternLength) return false;
      std::memcpy(Pattern.data(), Data.TakeFront(PatternLength).Data(), size_t(PatternLength));
      PatternRepeat = count;
      PatternIndex = 0;
      return true;
    }
    if (Data.Empty()) return false;
    SolidCount = Data.TakeByte() + 1;
    SolidValue = GemKeepMarker;
    return true;
  }
  if (control == 0x80) {
    if (Data.Empty()) return false;
    const uint8_t count = Data.TakeByte();
    // 80 00 means 256 literal bytes.
    LiteralCount = count == 0 ? 256 : count;
    return true;
  }
  // Any other byte is a solid run of its low 7 bits, 0xFF bytes when bit 7 is set: $85 gives five
  // 0xFF, $03 three zeros.
  SolidCount = control & 0x7F;
  SolidValue = (control & 0x80) ? 0xFF : 0x00;
  return true;
}

bool GemImageReader::ReadRow(uint8_t* ADest, int64_t ACount, bool AZeroKeeps) {
  int64_t done = 0;
  while (done < ACount) {
    const int64_t need = ACount - done;
    if (LiteralCount > 0) {
      if (Data.Empty()) return false;
      // A literal is cut by what is left of the row and of the data; it finishes on a later call.
      const int64_t n = std::min({need, int64_t(LiteralCount), Data.Size()});
      const TCvByteView bytes = Data.TakeFront(n);
      if (ADest) std::memcpy(ADest + done, bytes.Data(), size_t(n));
      LiteralCount -= int32_t(n);
      done += n;
    } else if (SolidCount > 0) {
      const int64_t n = std::min(need, int64_t(SolidCount));
      // Keep bytes leave the copied line above untouched, except where AZeroKeeps asks for zeros.
      if (ADest && (SolidValue != GemKeepMarker || AZeroKeeps))
        std::memset(ADest + done, SolidValue == GemKeepMarker ? 0 : SolidValue, size_t(n));
      SolidCount -= int32_t(n);
      done += n;
    } else if (PatternRepeat > 0) {
      // Skipping needs no byte order, so whole pattern repeats are counted off without a loop.
      if (!ADest && PatternIndex == 0 && need >= PatternLength) {
        // Whole repeats of the pattern at once when nothing is written.
        const int64_t repeats = std::min(int64_t(PatternRepeat), need / PatternLength);
        PatternRepeat -= int32_t(repeats);
        done += repeats * PatternLength;
        continue;
      }
      // PatternIndex carries across rows, so a pattern split by a row end resumes mid-pattern.
      const int64_t n = std::min(need, int64_t(PatternLength - PatternIndex));
      if (ADest) std::memcpy(ADest + done, Pattern.data() + PatternIndex, size_t(n));
      PatternIndex += int32_t(n);
      done += n;
      if (PatternIndex == PatternLength) {
        PatternIndex = 0;
        --PatternRepeat;
      }
    } else if (!ReadControl()) {
      return false;
    }
  }
  return true;
}

bool DecodeGemImage(int32_t AWidth, int32_t AHeight, int32_t APlanes, int32_t APatternLength,
                    const TCvByteView& AData, uint8_t* AOutput) {
  if (AWidth < 1 || AHeight < 1 || APlanes < 1) RaiseInternalError();
  const int64_t stride = GemStride(AWidth);
  const int64_t rowBytes = GemRowBytes(AWidth);
  const int64_t lineSize = stride * APlanes;
  GemImageReader reader;
  reader.Init(AData, APatternLength);
  int64_t y = 0;
  while (y < AHeight) {
    const int32_t repeat = reader.ReadLineRepeat();
    if (repeat == 0) return false;
    uint8_t* line = AOutput ? AOutput + y * lineSize : nullptr;
    // Copying the line above first is what lets keep runs preserve its bytes.
    if (line && y > 0) std::memcpy(line, line - lineSize, size_t(lineSize));
    for (int32_t plane = 0; plane < APlanes; ++plane)
      if (!reader.ReadRow(line ? line + plane * stride : nullptr, rowBytes, y == 0)) return false;
    const int64_t copies = std::min<int64_t>(repeat, AHeight - y);
    if (line)
      for (int64_t k = 1; k < copies; ++k) std::memcpy(line + k * lineSize, line, size_t(lineSize));
    y += copies;
  }
  return true;
}

bool VenturaRunReader::ReadTriple(uint8_t* ATriple) {
  if (RunCount == 0) {
    // A run header is 80 n with n at least 1; any other pair ends the data.
    if (Data.Size() < 2 || Data.Byte(0) != 0x80 || Data.Byte(1) == 0) return false;
    RunCount = Data.Byte(1);
    Data.Skip(2);
  }
  if (Data.Size() < 3) return false;
  std::memcpy(ATriple, Data.TakeFront(3).Data(), 3);
  --RunCount;
  return true;
}

int64_t VenturaRunReader::SkipTriples(int64_t ACount) {
  int64_t done = 0;
  while (done < ACount) {
    if (RunCount == 0) {
      if (Data.Size() < 2 || Data.Byte(0) != 0x80 || Data.Byte(1) == 0) break;
      RunCount = Data.Byte(1);
      Data.Skip(2);
    }
    // Only whole triples count; a trailing partial triple stops the skip.
    const int64_t n = std::min({int64_t(RunCount), ACount - done, Data.Size() / 3});
    if (n == 0) break;
    Data.Skip(3 * n);
    RunCount -= int32_t(n);
    done += n;
  }
  return done;
}

// ---------------------------------------------------------------------------
// UIMG

bool IsUimgHeader(const TCvByteView& AFile) {
  return AFile.Size() > 14 && AFile.Matches(0, "UIMG", 4) && AFile.Byte(4) == 0x01 && AFile.Byte(5) == 0x00 &&
         AFile.WordBE(10) != 0 && AFile.WordBE(12) != 0;
}

std::string GetUimgExtension(const TCvByteView& AHeader) {
  // Bits 4 with packing 0 give ".bp4", bits 16 with packing 1 ".c16", bits 1 with packing 2
  // ".c01".
  const int32_t bits = AHeader.Byte(8);
  switch (AHeader.Byte(9)) {
    case 0:
      return ".bp" + std::to_string(bits);
    case 1: case 2: case 3: case 4: case 255:
      return (bits < 10 ? ".c0" : ".c") + std::to_string(bits);
    default:
      return "";
  }
}

// ---------------------------------------------------------------------------
// Monochrome run-length codes

void StadReader::Init(const TCvByteView& AData, uint8_t AFillMarker, uint8_t AFillByte, uint8_t ARunMarker) {
  *this = StadReader();
  Data = AData;
  FillMarker = AFillMarker;
  FillByte = AFillByte;
  RunMarker = ARunMarker;
}

bool StadReader::ReadByte(uint8_t& AByte) {
  if (Count > 0) {
    --Count;
    AByte = Value;
    return true;
  }
  if (Data.Empty()) return false;
  const uint8_t b = Data.TakeByte();
  // The byte after the fill marker becomes Count and the first fill byte is returned at once,
  // giving n + 1 bytes; when both markers are equal the fill form wins.
  if (b == FillMarker) {
    if (Data.Empty()) return false;
    Count = Data.TakeByte();
    Value = FillByte;
  } else if (b == RunMarker) {
    if (Data.Size() < 2) return false;
    Value = Data.TakeByte();
    Count = Data.TakeByte();
  } else {
    AByte = b;
    return true;
  }
  AByte = Value;
  return true;
}

void PublicPainterReader::Init(const TCvByteView& AData, uint8_t AEscape) {
  *this = PublicPainterReader();
  Data = AData;
  Escape = AEscape;
}

bool PublicPainterReader::ReadByte(uint8_t& AByte) {
  if (Count > 0) {
    --Count;
    AByte = Value;
    return true;
  }
  if (Data.Empty()) return false;
  const uint8_t b = Data.TakeByte();
  if (b != Escape) {
    AByte = b;
    return true;
  }
  // Escape n v returns v now and keeps n more.
  if (Data.Size() < 2) return false;
  Count = Data.TakeByte();
  Value = Data.TakeByte();
  AByte = Value;
  return true;
}

void MegaPaintReader::Init(const TCvByteView& AData) {
  *this = MegaPaintReader();
  Data = AData;
}

bool MegaPaintReader::ReadByte(uint8_t& AByte) {
  if (Count > 0) {
    --Count;
    AByte = Value;
    return true;
  }
  if (Data.Empty()) return false;
  const uint8_t b = Data.TakeByte();
  // The 00 or FF itself is the first byte; 00 03 yields four zeros.
  if (b == 0x00 || b == 0xFF) {
    if (Data.Empty()) return false;
    Count = Data.TakeByte();
    Value = b;
  }
  AByte = b;
  return true;
}

void CalamusReader::Init(const TCvByteView& AData) {
  *this = CalamusReader();
  Data = AData;
}

bool CalamusReader::ReadByte(uint8_t& AByte) {
  if (RepeatCount == 0 && LiteralCount == 0) {
    if (Data.Empty()) return false;
    const uint8_t b = Data.TakeByte();
    if (b >= 128) {
      if (Data.Empty()) return false;
      Value = Data.TakeByte();
      // $82 v yields 3 bytes v; b < 128 yields the next b + 1 bytes as they stand.
      RepeatCount = b - 127;
    } else {
      LiteralCount = b + 1;
    }
  }
  if (RepeatCount > 0) {
    --RepeatCount;
    AByte = Value;
    return true;
  }
  // A literal is taken a byte per call; data ending inside it fails.
  if (Data.Empty()) return false;
  --LiteralCount;
  AByte = Data.TakeByte();
  return true;
}

bool IsStadHeader(const TCvByteView& AFile) {
  return AFile.Size() >= 8 && (AFile.Matches(0, "pM85", 4) || AFile.Matches(0, "pM86", 4));
}

// Assumes IsStadHeader passed: "pM86" is the column order.
bool IsStadRowOrder(const TCvByteView& AFile) { return AFile.Matches(0, "pM85", 4); }

TCvMegaPaintGeometry ReadMegaPaintGeometry(const TCvByteView& AFile) {
  const auto word = int16_t(AFile.WordBE(0));
  TCvMegaPaintGeometry geometry;
  // Word $FFFF reads as -1 and gives a packed width of 2; $027F gives an unpacked width of 640.
  geometry.Width = (word < 0 ? -int64_t(word) : int64_t(word)) + 1;
  geometry.Packed = word < 0;
  geometry.Height = int64_t(AFile.WordBE(2)) + 1;
  return geometry;
}

bool IsMegaPaintHeader(const TCvByteView& AFile) {
  const int64_t size = AFile.Size();
  if (size < 5) return false;
  const TCvMegaPaintGeometry geometry = ReadMegaPaintGeometry(AFile);
  const int64_t bytes = geometry.Bytes();
  // The size is checked before any byte is decoded, so a huge declared page fails cheaply.
  if (!IsPageSize(geometry.Width, geometry.Height, bytes)) return false;
  if (!geometry.Packed) return size == bytes + 4;
  MegaPaintReader reader;
  reader.Init(AFile.From(4));
  uint8_t b;
  for (int64_t i = 0; i < bytes; ++i)
    if (!reader.ReadByte(b)) return false;
  // A run crossing the end of the picture rejects the file.
  if (reader.Count > 0) return false;
  const TCvByteView rest = reader.Data;
  if (rest.Empty()) return true;
  // Bytes after the stream are accepted only when the file size is a multiple of 256, fewer than
  // 256 remain, and all of them are zero.
  if (size % 256 != 0 || rest.Size() >= 256) return false;
  return std::all_of(rest.Data(), rest.Data() + rest.Size(), [](uint8_t AByte) { return AByte == 0; });
}

bool IsCalamusHeader(const TCvByteView& AFile) {
  const int64_t size = AFile.Size();
  if (size <= CalamusDataOffset || !AFile.Matches(0, "CALAMUSCRG", 10)) return false;
  // The length at 14 must equal the file size less 24.
  if (int64_t(AFile.LongWordBE(14)) != size - 24) return false;
  const int64_t width = AFile.LongWordBE(20);
  const int64_t height = AFile.LongWordBE(24);
  // Rows are whole bytes: width 1000 gives 125 a row.
  const int64_t bytes = (width + 7) / 8 * height;
  if (width <= 0 || height <= 0 || !IsPageSize(width, height, bytes)) return false;
  const int64_t packed = AFile.LongWordBE(38);
  // The packed block, at offset 42, must lie inside the file.
  if (size < packed + CalamusDataOffset) return false;
  CalamusReader reader;
  reader.Init(AFile.Sub(CalamusDataOffset, packed));
  uint8_t b;
  for (int64_t i = 0; i < bytes; ++i)
    if (!reader.ReadByte(b)) return false;
  // One byte beyond the picture's makes the file fail, so the stream must end exactly.
  return !reader.ReadByte(b);
}

// ---------------------------------------------------------------------------
// PaintShop and Picworks

bool IsPaintShopPscHeader(const TCvByteView& AFile) {
  return AFile.Size() > PaintShopPscDataOffset && AFile.Matches(0, "tm89PS", 6);
}

bool DecodePaintShopPsc(int32_t AWidth, int32_t AHeight, const TCvByteView& AData, uint8_t* AOutput,
                        int64_t AOutputSize) {
  const int64_t lineSize = (int64_t(AWidth) + 7) / 8;
  const int64_t height = AHeight;
  // AOutputSize must be the page size, so no operation below writes outside the buffer.
  if (AWidth < 1 || AHeight < 1 || AOutputSize != lineSize * height) RaiseInternalError();
  auto lineAt = [&](int64_t ALine) { return AOutput + ALine * lineSize; };
  auto fill = [&](int64_t ALine, uint8_t AByte) {
    if (AOutput) std::memset(lineAt(ALine), AByte, size_t(lineSize));
  };
  TCvByteView p = AData;
  int64_t line = 0;
  while (line < height) {
    if (p.Empty()) return false;
    const uint8_t operation = p.TakeByte();
    // Each operation byte makes lines: 0 blank, 200 black, 100 v filled with v, 102 a b
    // alternating, 110 a literal line, 99 a raw page, 10 and 12 copies of the line above.
    switch (operation) {
      case 0:
        fill(line++, 0x00);
        break;
      case 200:
        fill(line++, 0xFF);
        break;
      case 10:
      case 12: {
        if (line == 0 || p.Empty()) return false;
        const int64_t count = p.TakeByte() + (operation == 10 ? 1 : 257);
        if (count > height - line) return false;
        if (AOutput)
          for (int64_t k = 0; k < count; ++k) std::memcpy(lineAt(line + k), lineAt(line - 1), size_t(lineSize));
        line += count;
        break;
      }
      case 99: {
        // A raw page is allowed only as the first operation and fills every line.
        if (line != 0 || p.Size() < lineSize * height) return false;
        const TCvByteView page = p.TakeFront(lineSize * height);
        if (AOutput) std::memcpy(AOutput, page.Data(), size_t(page.Size()));
        line = height;
        break;
      }
      case 100:
        if (p.Empty()) return false;
        fill(line++, p.TakeByte());
        break;
      case 102: {
        if (p.Size() < 2) return false;
        const uint8_t a = p.TakeByte();
        const uint8_t b = p.TakeByte();
        if (AOutput) {
          uint8_t* out = lineAt(line);
          // Even positions take the second byte, odd ones the first.
          for (int64_t i = 0; i < lineSize; ++i) out[i] = i % 2 == 0 ? b : a;
        }
        ++line;
        break;
      }
      case 110: {
        if (p.Size() < lineSize) return false;
        const TCvByteView bytes = p.TakeFront(lineSize);
        if (AOutput) std::memcpy(lineAt(line), bytes.Data(), size_t(lineSize));
        ++line;
        break;
      }
      default:
        return false;
    }
  }
  // Exactly one 0xFF must remain after the last line.
  return p.Size() == 1 && p.Byte(0) == 0xFF;
}

bool DecodePicworks(const TCvByteView& AFile, uint8_t* AOutput) {
  if (AFile.Size() < 4) return false;
  // The word at 0 counts 4-byte records from offset 4: a literal length in 8-byte units, then a
  // repeat count.
  const int64_t records = AFile.WordBE(0);
  // Using >= makes the file hold at least one byte after the record table.
  if (4 * records + 4 >= AFile.Size()) return false;
  TCvByteView data = AFile.From(4 * records + 4);
  int64_t written = 0;
  for (int64_t i = 0; i < records; ++i) {
    const int64_t literal = int64_t(AFile.WordBE(4 + 4 * i)) * 8;
    const int64_t repeat = AFile.WordBE(6 + 4 * i);
    // The literal must fit both the data left and the screen.
    if (data.Size() < literal || PicworksScreenSize - written < literal) return false;
    const TCvByteView bytes = data.TakeFront(literal);
    if (AOutput) std::memcpy(AOutput + written, bytes.Data(), size_t(literal));
    written += literal;
    if (repeat == 0) continue;
    // A non-zero repeat copies one 8-byte group that many times.
    if (data.Size() < 8 || PicworksScreenSize - written < 8 * repeat) return false;
    const TCvByteView group = data.TakeFront(8);
    if (AOutput)
      for (int64_t k = 0; k < repeat; ++k) std::memcpy(AOutput + written + 8 * k, group.Data(), 8);
    written += 8 * repeat;
  }
  // The rest must fill the screen exactly: 31000 bytes written leaves room for exactly 1000 more.
  if (data.Size() != PicworksScreenSize - written) return false;
  if (AOutput) std::memcpy(AOutput + written, data.Data(), size_t(data.Size()));
  return true;
}

}  // namespace CvPlatformAtariSTPages
