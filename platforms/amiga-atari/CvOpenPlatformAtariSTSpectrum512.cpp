// Readers of Spectrum 512 pictures.
#include "platforms/amiga-atari/CvOpenPlatformAtariSTSpectrum512.h"

#include <algorithm>
#include <cstring>

#include "app/sources/CvByteReaders.h"
#include "app/sources/CvDepack.h"

namespace CvOpenPlatformAtariSTSpectrum512 {

namespace {

// Decodes Spectrum 512 pictures from four file forms into one layout that the base engine renders:
// 199 visible lines of a 320-pixel, four-plane screen, plus 96 palette bytes per line. Each engine
// points FPixelData and FPaletteData either into the file itself (.spu and stored .spx blocks) or
// into the FScreen and FPalettes buffers. It fills those buffers by run decoding, bit-stream
// palette decoding, Pack-Ice or backward depacking. The .sps and .spc Detect methods run the same
// decoders with no output buffer just to validate. Load then sends every pixel's colour index
// through GetSpectrumEntry to one of its line's 48 palette words.
constexpr int32_t SpectrumWidth = 320;
constexpr int32_t SpectrumLines = 199;     // visible lines; screen line 0 is never shown
constexpr int64_t LineBytes = 160;         // one word-interleaved screen line
constexpr int64_t LinePaletteBytes = 96;   // three sets of 16 words
constexpr int64_t ScreenBytes = 32000;
constexpr int64_t VisibleBytes = SpectrumLines * LineBytes;            // 31840
constexpr int64_t PaletteBytes = SpectrumLines * LinePaletteBytes;     // 19104
constexpr int32_t PaletteSets = SpectrumLines * 3;                     // 597
constexpr int64_t SpuSize = ScreenBytes + PaletteBytes;                // 51104
constexpr int64_t SpHeaderSize = 12;
constexpr int64_t SpxHeaderSize = 10;

// "SP", two ignored bytes, the two stream lengths; the file is exactly header and streams.
bool IsSpectrumSPHeader(const TCvByteView& ABytes, int64_t& AScreenSize, int64_t& APaletteSize) {
  // The exact-size test below makes the two lengths account for every byte after the header, so
  // extra trailing bytes fail the test, and both lengths must be positive.
  if (!ABytes.Has(0, SpHeaderSize) || ABytes[0] != 'S' || ABytes[1] != 'P') return false;
  AScreenSize = ABytes.LongWordBE(4);
  APaletteSize = ABytes.LongWordBE(8);
  return AScreenSize > 0 && APaletteSize > 0 && ABytes.Size() == SpHeaderSize + AScreenSize + APaletteSize;
}

// The screen run codes of ".sps" and ".spc". ".sps": c >= 128 is c - 127
// literal bytes, c < 128 repeats the next byte c + 3 times. ".spc": c >= 128
// repeats the next byte 258 - c times, c < 128 is c + 1 literal bytes.
class TCvSpectrumRunReader {
public:
  TCvSpectrumRunReader(const TCvByteView& AData, bool ASps) : FData(AData), FSps(ASps) {}
  bool ReadByte(uint8_t& AValue) {
    // A new code byte is read only once the last literal or run is used up; both counts start at
    // zero, so the first call reads one.
    if (FLiteral == 0 && FRun == 0) {
      if (FData.Empty()) return false;
      const uint8_t c = FData.TakeByte();
      // One comparison picks the literal branch for both codes. Example: .sps c = 130 gives 3
      // literal bytes and c = 5 repeats the next byte 8 times; .spc c = 2 gives 3 literal bytes
      // and c = 255 repeats 3 times. Literal counts are at least 1 and runs at least 3, so this
      // same call always serves a byte.
      if ((c >= 128) == FSps) {
        FLiteral = FSps ? c - 127 : c + 1;
      } else {
        // A run code with no byte after it to repeat ends the stream as a failure.
        if (FData.Empty()) return false;
        FRun = FSps ? c + 3 : 258 - c;
        FRunByte = FData.TakeByte();
      }
    }
    if (FRun > 0) {
      --FRun;
      AValue = FRunByte;
      return true;
    }
    // A literal cut short by the end of data fails here, partway through its count.
    if (FData.Empty()) return false;
    --FLiteral;
    AValue = FData.TakeByte();
    return true;
  }

private:
  TCvByteView FData;
  bool FSps;
  int32_t FLiteral = 0;
  int32_t FRun = 0;
  uint8_t FRunByte = 0;
};

// Bits most significant first from consecutive bytes.
class TCvSpsBitReader {
public:
  explicit TCvSpsBitReader(const TCvByteView& AData) : FData(AData) {}
  // Fills AValue from its low end, the first bit read ending up highest; false when the bytes run
  // out partway, leaving AValue partial.
  bool ReadBits(int32_t ACount, uint32_t& AValue) {
    AValue = 0;
    for (int32_t i = 0; i < ACount; ++i) {
      if (FBitsLeft == 0) {
        if (FData.Empty()) return false;
        FByte = FData.TakeByte();
        FBitsLeft = 8;
      }
      --FBitsLeft;
      AValue = (AValue << 1) | ((FByte >> FBitsLeft) & 1);
    }
    return true;
  }
  // Counts only bytes not yet started; bits still pending in the current byte are not included.
  int64_t BytesLeft() const { return FData.Size(); }

private:
  TCvByteView FData;
  uint8_t FByte = 0;
  int32_t FBitsLeft = 0;
};

void PutWordBE(std::vector<uint8_t>& ABuffer, size_t AOffset, uint16_t AWord) {
  ABuffer[AOffset] = uint8_t(AWord >> 8);
  ABuffer[AOffset + 1] = uint8_t(AWord);
}

// The ".sps" palette stream into APalettes (19104 bytes, or none when
// null): 597 masks of 14 bits, each followed by a 9-bit colour for every
// entry 1..14 it names. True when all of it was there.
bool ReadSpsPalettes(const TCvByteView& AStream, std::vector<uint8_t>* APalettes, int64_t& ABytesLeft) {
  TCvSpsBitReader reader(AStream);
  bool complete = true;
  // The outer test also stops the loop after an inner break, so complete stays false.
  for (int32_t set = 0; set < PaletteSets && complete; ++set) {
    uint32_t mask = 0;
    if (!reader.ReadBits(14, mask)) {
      complete = false;
      break;
    }
    for (int32_t entry = 1; entry <= 14; ++entry) {
      // Entry 1 is the mask's highest bit (bit 13) and entry 14 its lowest; entries 0 and 15 are
      // never written and keep what the buffer held.
      if (!(mask & (1u << (14 - entry)))) continue;
      uint32_t rgb = 0;
      if (!reader.ReadBits(9, rgb)) {
        complete = false;
        break;
      }
      // Three bits each of red, green and blue become the word 0x0RGB. Example: rgb 0x1C1 is 111
      // 000 001, giving 0x0701.
      const auto word = uint16_t(((rgb >> 6) & 7) << 8 | ((rgb >> 3) & 7) << 4 | (rgb & 7));
      // Each set is 16 words (32 bytes) and three sets make a line's 96 bytes; set 5, entry 3
      // lands at byte 5 * 32 + 6 = 166.
      if (APalettes) PutWordBE(*APalettes, size_t(set) * 32 + size_t(entry) * 2, word);
    }
  }
  // Detect allows at most one unread byte here.
  ABytesLeft = reader.BytesLeft();
  return complete;
}

// The ".spc" palette stream: 597 sets, each a mask word (bit i: entry i
// follows) and the words it names; entry 15 is never stored. AUsed: words
// read; false when the stream ends early or a word is no ST/STE palette word.
bool ReadSpcPalettes(const TCvByteView& AStream, std::vector<uint8_t>* APalettes, int64_t& AUsed) {
  // An odd trailing byte is dropped by the halving.
  const int64_t words = AStream.Size() / 2;
  int64_t pos = 0;
  AUsed = 0;
  for (int32_t set = 0; set < PaletteSets; ++set) {
    if (pos >= words) return false;
    const uint16_t mask = AStream.WordBE(2 * pos++);
    for (int32_t entry = 0; entry < 15; ++entry) {
      // Bit 15 would name entry 15, which the loop never reaches, so no word is read for it.
      if (!(mask & (1u << entry))) continue;
      if (pos >= words) return false;
      const uint16_t word = AStream.WordBE(2 * pos++);
      // A word with bits above 0x0FFF fails the whole stream, which is how detection tells palette
      // data apart.
      if (word & 0xF000) return false;
      if (APalettes) PutWordBE(*APalettes, size_t(set) * 32 + size_t(entry) * 2, word);
    }
    // AUsed advances only after a whole set, so on success it is the number of words consumed,
    // which Detect compares with the stream's length.
    AUsed = pos;
  }
  return true;
}

// 31840 bytes of the ".spc" screen stream, as whole planes; false when it ends early.
bool UnpackSpcScreen(const TCvByteView& AStream, std::vector<uint8_t>* AScreen) {
  TCvSpectrumRunReader reader(AStream, false);
  // Bytes are written at the index they are read, the order that the planar reading chosen for
  // .spc by FInterleaved = false takes.
  for (int64_t i = 0; i < VisibleBytes; ++i) {
    uint8_t value = 0;
    if (!reader.ReadByte(value)) return false;
    if (AScreen) (*AScreen)[size_t(i)] = value;
  }
  return true;
}

// 31840 bytes of the ".sps" screen stream, interleaved down byte columns or
// as whole planes; false when it ends early.
bool UnpackSpsScreen(const TCvByteView& AStream, bool AInterleaved, std::vector<uint8_t>* AScreen) {
  TCvSpectrumRunReader reader(AStream, true);
  int64_t index = 0;
  // The stream runs down all 199 lines of one byte column before the next of the 40 columns, plane
  // by plane: 4 x 40 x 199 = 31840 bytes.
  for (int64_t plane = 0; plane < 4; ++plane)
    for (int64_t column = 0; column < 40; ++column)
      for (int64_t line = 0; line < SpectrumLines; ++line) {
        uint8_t value = 0;
        if (!reader.ReadByte(value)) return false;
        const int64_t at =
            AInterleaved ? line * LineBytes + column / 2 * 8 + column % 2 + 2 * plane : index;
        if (AScreen) (*AScreen)[size_t(at)] = value;
        ++index;
      }
  return true;
}

// The SPX header walked: versions, flags, the two block lengths and where
// the blocks start. The texts are stepped over.
struct TSpxHeader {
  uint8_t Version = 0;
  bool ImagePacked = false;
  bool PalettePacked = false;
  uint8_t ImageFlag = 0;
  uint8_t PaletteFlag = 0;
  // The lengths of the stored image and palette blocks; in a packed version 2 file, L2 is instead
  // the image's size inside the unpacked data.
  int64_t L1 = 0;
  int64_t L2 = 0;
  int64_t Blocks = 0;  // offset of the first block
};

bool ReadSpxHeader(const TCvByteView& ABytes, TSpxHeader& AHeader) {
  // At least one byte past the fixed header is needed for the texts.
  if (ABytes.Size() <= SpxHeaderSize || !ABytes.Matches(0, "SPX", 3)) return false;
  AHeader.Version = ABytes[3];
  if (AHeader.Version != 1 && AHeader.Version != 2) return false;
  AHeader.ImageFlag = ABytes[4];
  AHeader.PaletteFlag = ABytes[5];
  AHeader.ImagePacked = AHeader.ImageFlag != 0;
  AHeader.PalettePacked = AHeader.PaletteFlag != 0;
  const uint8_t* p = ABytes.Data() + SpxHeaderSize;
  auto remaining = int32_t(ABytes.Size() - SpxHeaderSize);
  ReadNullTerminatedString(p, remaining);
  ReadNullTerminatedString(p, remaining);
  // More than 8 bytes must remain: the two length longs and at least one byte of block data.
  if (remaining <= 8) return false;
  // The offset just past the two texts, recovered from what is left over.
  const int64_t at = ABytes.Size() - remaining;
  AHeader.L1 = ABytes.LongWordBE(at);
  AHeader.L2 = ABytes.LongWordBE(at + 4);
  AHeader.Blocks = at + 8;
  return AHeader.L1 > 0 && AHeader.L2 > 0;
}

// A version 1 packed block: a Pack-Ice header whose length word is the
// block's length. Its unpacked size.
bool SpxIceBlock(const TCvByteView& ABlock, int64_t& AUnpacked) {
  // The long after the magic must equal the block's own length, so a cut block or one with extra
  // bytes fails.
  if (ABlock.Size() <= 8 || !ABlock.Matches(0, "Ice!", 4) || ABlock.LongWordBE(4) != ABlock.Size()) return false;
  if (!IsIceHeader(ABlock.Data(), int32_t(ABlock.Size()))) return false;
  AUnpacked = GetIceUnpackedSize(ABlock.Data());
  return AUnpacked > 0;
}

// Image of AImage bytes (one unseen line first) and palettes of APalette bytes agree.
bool SpxSizesAgree(int64_t AImage, int64_t APalette) {
  // Both sizes must give the same line count: the image carries 160 extra bytes for its unseen
  // line, and each line adds 160 image bytes and 96 palette bytes. Example: 32000 and 19104 both
  // give 199 lines. The modulo test also pushes AImage up to at least 320, so at least one visible
  // line is required.
  return AImage >= 161 && (AImage - 160) % 160 == 0 && APalette % 96 == 0 && APalette / 96 == (AImage - 160) / 160;
}

// Version 2 packed: unpacked size U and the visible line count.
bool SpxBackwardBlock(const TCvByteView& ABytes, const TSpxHeader& AHeader, int64_t& AUnpacked, int64_t& ALines) {
  const int64_t rest = ABytes.Size() - AHeader.Blocks;
  // The block opens with two longs, the unpacked size and then the packed size, so at least 8
  // bytes must follow.
  if (rest < AHeader.L1 || rest < 8) return false;
  AUnpacked = ABytes.LongWordBE(AHeader.Blocks);
  const int64_t packed = ABytes.LongWordBE(AHeader.Blocks + 4);
  if (AUnpacked <= 0 || AUnpacked > int64_t(CvIceMaxUnpackedSize) || AUnpacked < AHeader.L2) return false;
  if (packed <= 0 || packed > rest - 8) return false;
  // The palettes fill the unpacked data after the L2 image bytes, so that remainder must be whole
  // 96-byte lines. Example: L2 = 32000 and an unpacked size of 51008 give 19008 / 96 = 198 palette
  // lines and 32000 / 160 - 2 = 198 screen lines; the smaller count wins.
  if ((AUnpacked - AHeader.L2) % 96 != 0) return false;
  // A picture without a visible line is no picture: both counts must reach one.
  ALines = std::min((AUnpacked - AHeader.L2) / 96, AHeader.L2 / 160 - 2);
  return ALines >= 1;
}

bool IsSpxFile(const TCvByteView& ABytes) {
  TSpxHeader header;
  if (!ReadSpxHeader(ABytes, header)) return false;
  const int64_t rest = ABytes.Size() - header.Blocks;
  if (header.Version == 2) {
    // Version 2 packs image and palettes together, so both flags must agree.
    if (header.ImageFlag != header.PaletteFlag) return false;
    if (header.ImagePacked) {
      int64_t unpacked = 0, lines = 0;
      return SpxBackwardBlock(ABytes, header, unpacked, lines);
    }
    // Stored version 2 blocks are checked at their stored sizes, image L1 and palettes L2.
    return rest >= header.L1 + header.L2 && SpxSizesAgree(header.L1, header.L2);
  }
  // Version 1 may Pack-Ice each block on its own; the unpacked sizes must agree the way stored
  // sizes do.
  if (rest < header.L1 + header.L2) return false;
  int64_t image = header.L1, palette = header.L2;
  if (header.ImagePacked && !SpxIceBlock(ABytes.Sub(header.Blocks, header.L1), image)) return false;
  if (header.PalettePacked && !SpxIceBlock(ABytes.Sub(header.Blocks + header.L1, header.L2), palette))
    return false;
  return SpxSizesAgree(image, palette);
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared base

TCvAtariSTSpectrum512Engine::TCvAtariSTSpectrum512Engine(TCvLoadSource& ASource) : TCvAtariSTBaseEngine(ASource) {
  FWidth = SpectrumWidth;
  // The default height; the SPX engine replaces it with the file's line count.
  FHeight = SpectrumLines;
  FBits = 4;
  SetLowResAspect();
  FFormatName = "Spectrum 512";
}

int32_t TCvAtariSTSpectrum512Engine::GetSpectrumEntry(int32_t AColor, int32_t X) {
  // x1 is the column where colour AColor moves to its second set of 16 words; the third set starts
  // 160 pixels later. Example: colour 0 gives x1 = 1, so pixel 0 uses entry 0, pixels 1..160 use
  // entry 16 and pixels from 161 use entry 32. Colour 15 gives x1 = 145, so entry 47 is the
  // highest.
  const int32_t x1 = 10 * AColor - 6 * (AColor & 1) + 1;
  if (X >= x1 + 160) return AColor + 32;
  if (X >= x1) return AColor + 16;
  return AColor;
}

int32_t TCvAtariSTSpectrum512Engine::GetSpectrumColorOffset(const TCvByteView& AScreen, int32_t X, int32_t Y,
                                                            bool AInterleaved) {
  const auto color = int32_t(AInterleaved ? ReadInterleavedPixelAt(AScreen, X, Y, SpectrumWidth, 4)
                                          : ReadPlanarPixelAt(AScreen, X, Y, SpectrumWidth, SpectrumLines, 4));
  // Entries are words, so the entry is doubled to give a byte offset.
  return GetSpectrumEntry(color, X) * 2;
}

void TCvAtariSTSpectrum512Engine::DetectSpectrumPaletteType() {
  FPaletteTypes = {TCvPaletteType::ptAtariST, TCvPaletteType::ptAtariSTE};
  FPaletteType = TCvPaletteType::ptAtariST;
  FPlatformName = "Atari ST";
  // Only the words that pixels actually reach are tested; the first with any of the bits 0x0888
  // switches to STE and ends the scan.
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t x = 0; x < FWidth; ++x) {
      const uint16_t word =
          FPaletteData.WordBE(LinePaletteBytes * y + GetSpectrumColorOffset(FPixelData, x, y, FInterleaved));
      if (word & 0x0888) {
        FPaletteType = TCvPaletteType::ptAtariSTE;
        FPlatformName = "Atari STE";
        return;
      }
    }
}

std::unique_ptr<TCvBitmap> TCvAtariSTSpectrum512Engine::Load() {
  std::unique_ptr<TCvBitmap> bitmap = std::make_unique<TCvBitmap24>(FWidth, FHeight);
  // The colour of each of the 4096 words once, by the palette type chosen now.
  std::vector<int32_t> wordRGB(4096);
  for (int32_t w = 0; w < 4096; ++w) wordRGB[size_t(w)] = AtariWordToRGB(uint16_t(w));
  for (int32_t y = 0; y < FHeight; ++y) {
    // The line's 96 palette bytes; offsets 0..94 from GetSpectrumColorOffset stay inside them, and
    // the 0x0FFF mask keeps each word inside wordRGB whatever its top bits are.
    const TCvByteView line = FPaletteData.Sub(LinePaletteBytes * y, LinePaletteBytes);
    for (int32_t x = 0; x < FWidth; ++x)
      bitmap->SetPixel(x, y, wordRGB[line.WordBE(GetSpectrumColorOffset(FPixelData, x, y, FInterleaved)) & 0x0FFF]);
  }
  ReduceToIndexed(bitmap);
  return bitmap;
}

// ---------------------------------------------------------------------------
// SPU

TCvAtariSTSpectrum512SPUEngine::TCvAtariSTSpectrum512SPUEngine(TCvLoadSource& ASource)
    : TCvAtariSTSpectrum512Engine(ASource) {
  const TCvByteView bytes = Source().Bytes();
  FPixelData = bytes.Sub(LineBytes, VisibleBytes);
  FPaletteData = bytes.Sub(ScreenBytes, PaletteBytes);
  FDefaultExtension = ".spu";
  DetectSpectrumPaletteType();
}

TCvDetectResult TCvAtariSTSpectrum512SPUEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView bytes = ASource.Bytes();
  if (bytes.Size() != SpuSize) return {};
  const TCvByteView screen = bytes.Sub(0, ScreenBytes);
  for (int32_t y = 0; y < SpectrumLines; ++y)
    for (int32_t x = 0; x < SpectrumWidth; ++x)
      if (bytes.WordBE(ScreenBytes + LinePaletteBytes * y + GetSpectrumColorOffset(screen, x, y + 1, true)) &
          0xF000)
        return {};
  return SizeEvidence(ASource, ".spu");
}

// ---------------------------------------------------------------------------
// SPS

TCvAtariSTSpectrum512SPSEngine::TCvAtariSTSpectrum512SPSEngine(TCvLoadSource& ASource)
    : TCvAtariSTSpectrum512Engine(ASource) {
  // Only the two streams are kept here; decoding waits for Load.
  const TCvByteView bytes = Source().Bytes();
  int64_t screenSize = 0, paletteSize = 0;
  if (!IsSpectrumSPHeader(bytes, screenSize, paletteSize)) RaiseTruncatedData();
  FScreenStream = bytes.Sub(SpHeaderSize, screenSize);
  FPaletteStream = bytes.Sub(SpHeaderSize + screenSize, paletteSize);
  // The low bit of the file's last byte picks the screen order: clear means word-interleaved, set
  // means whole planes.
  FInterleaved = (bytes[bytes.Size() - 1] & 1) == 0;
  // Its colours have three bits per channel: never STE.
  FPaletteTypes = {TCvPaletteType::ptAtariST, TCvPaletteType::ptAtariSTE};
  FPaletteType = TCvPaletteType::ptAtariST;
  FPlatformName = "Atari ST";
  FSuffix = " smooshed image";
  FDefaultExtension = ".sps";
}

TCvDetectResult TCvAtariSTSpectrum512SPSEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView bytes = ASource.Bytes();
  int64_t screenSize = 0, paletteSize = 0, left = 0;
  if (!IsSpectrumSPHeader(bytes, screenSize, paletteSize)) return {};
  // With no output buffer the order argument has no effect; only a screen stream that yields all
  // 31840 bytes passes.
  if (!UnpackSpsScreen(bytes.Sub(SpHeaderSize, screenSize), true, nullptr)) return {};
  if (!ReadSpsPalettes(bytes.Sub(SpHeaderSize + screenSize, paletteSize), nullptr, left) || left > 1) return {};
  return ContentEvidence(ASource, ".sps");
}

std::unique_ptr<TCvBitmap> TCvAtariSTSpectrum512SPSEngine::Load() {
  // Decodes only once. The zero fill leaves entries 0 and 15 of every set, and anything a short
  // stream misses, as word 0.
  if (!FUnpacked) {
    FScreen.assign(size_t(VisibleBytes), 0);
    FPalettes.assign(size_t(PaletteBytes), 0);
    int64_t left = 0;
    UnpackSpsScreen(FScreenStream, FInterleaved, &FScreen);
    ReadSpsPalettes(FPaletteStream, &FPalettes, left);
    // The views are made after decoding into buffers that are not resized again.
    FPixelData = TCvByteView(FScreen.data(), int64_t(FScreen.size()));
    FPaletteData = TCvByteView(FPalettes.data(), int64_t(FPalettes.size()));
    FUnpacked = true;
  }
  return TCvAtariSTSpectrum512Engine::Load();
}

// ---------------------------------------------------------------------------
// SPC

TCvAtariSTSpectrum512SPCEngine::TCvAtariSTSpectrum512SPCEngine(TCvLoadSource& ASource)
    : TCvAtariSTSpectrum512Engine(ASource) {
  const TCvByteView bytes = Source().Bytes();
  int64_t screenSize = 0, paletteSize = 0, used = 0;
  if (!IsSpectrumSPHeader(bytes, screenSize, paletteSize)) RaiseTruncatedData();
  // The .spc screen is always stored as whole planes.
  FInterleaved = false;
  FScreen.assign(size_t(VisibleBytes), 0);
  FPalettes.assign(size_t(PaletteBytes), 0);
  // Decoded at once, unlike .sps, because DetectSpectrumPaletteType below needs both pixels and
  // palettes; the zero fill keeps entry 15 of each set at 0.
  UnpackSpcScreen(bytes.Sub(SpHeaderSize, screenSize), &FScreen);
  ReadSpcPalettes(bytes.Sub(SpHeaderSize + screenSize, paletteSize), &FPalettes, used);
  FPixelData = TCvByteView(FScreen.data(), int64_t(FScreen.size()));
  FPaletteData = TCvByteView(FPalettes.data(), int64_t(FPalettes.size()));
  FSuffix = " compressed image";
  FDefaultExtension = ".spc";
  DetectSpectrumPaletteType();
}

TCvDetectResult TCvAtariSTSpectrum512SPCEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView bytes = ASource.Bytes();
  int64_t screenSize = 0, paletteSize = 0, used = 0;
  if (!IsSpectrumSPHeader(bytes, screenSize, paletteSize)) return {};
  if (!UnpackSpcScreen(bytes.Sub(SpHeaderSize, screenSize), nullptr)) return {};
  const TCvByteView palettes = bytes.Sub(SpHeaderSize + screenSize, paletteSize);
  // The palette stream must be consumed to its last whole word.
  if (!ReadSpcPalettes(palettes, nullptr, used) || used != paletteSize / 2) return {};
  return ContentEvidence(ASource, ".spc");
}

// ---------------------------------------------------------------------------
// SPX

TCvAtariSTSpectrum512SPXEngine::TCvAtariSTSpectrum512SPXEngine(TCvLoadSource& ASource)
    : TCvAtariSTSpectrum512Engine(ASource) {
  const TCvByteView bytes = Source().Bytes();
  TSpxHeader header;
  // IsSpxFile runs every size check, so the helpers below get data that already passed them;
  // ReadSpxHeader is repeated only to get the fields.
  if (!IsSpxFile(bytes) || !ReadSpxHeader(bytes, header)) RaiseTruncatedData();
  FInterleaved = true;
  TCvBackwardBitReader reader;
  int64_t lines = 0;
  if (header.Version == 2 && header.ImagePacked) {
    int64_t unpacked = 0;
    // Its checks already passed in IsSpxFile; here it only supplies the unpacked size and the line
    // count.
    SpxBackwardBlock(bytes, header, unpacked, lines);
    std::vector<uint8_t> all(size_t(unpacked), 0);
    const TCvByteView block = bytes.From(header.Blocks);
    // Everything after the length longs is depacked into one buffer: image first, palettes from
    // offset L2.
    DepackBackward(reader, block.Data(), int32_t(block.Size()), all.data(), int32_t(all.size()));
    FPalettes.assign(all.begin() + header.L2, all.end());
    // Two unseen lines lead the image.
    FScreen.assign(all.begin() + 2 * LineBytes, all.begin() + header.L2);
  } else {
    const TCvByteView imageBlock = bytes.Sub(header.Blocks, header.L1);
    const TCvByteView paletteBlock = bytes.Sub(header.Blocks + header.L1, header.L2);
    // Allocates the size given in the Pack-Ice header, which SpxIceBlock checked was positive.
    auto unpackIce = [&](const TCvByteView& ABlock, std::vector<uint8_t>& ABuffer) {
      ABuffer.assign(GetIceUnpackedSize(ABlock.Data()), 0);
      DepackIce(reader, ABlock.Data(), int32_t(ABlock.Size()), ABuffer.data(), int32_t(ABuffer.size()));
    };
    if (header.ImagePacked) {
      unpackIce(imageBlock, FScreen);
      // Drops the one unseen line that leads a version 1 or stored image.
      FScreen.erase(FScreen.begin(), FScreen.begin() + LineBytes);
      FPixelData = TCvByteView(FScreen.data(), int64_t(FScreen.size()));
    } else {
      FPixelData = imageBlock.From(LineBytes);
    }
    if (header.PalettePacked) {
      unpackIce(paletteBlock, FPalettes);
    } else {
      FPaletteData = paletteBlock;
    }
    // Line count from the image; SpxSizesAgree has made the palettes cover the same number of
    // lines.
    lines = FPixelData.Size() / LineBytes;
  }
  // Points the views at whichever buffers were filled; a stored block leaves its buffer empty and
  // keeps its file view.
  if (!FScreen.empty()) FPixelData = TCvByteView(FScreen.data(), int64_t(FScreen.size()));
  if (!FPalettes.empty()) FPaletteData = TCvByteView(FPalettes.data(), int64_t(FPalettes.size()));
  // The height is the file's own line count, not a fixed 199.
  FHeight = int32_t(lines);
  FSuffix = " extended image";
  FDefaultExtension = ".spx";
  DetectSpectrumPaletteType();
}

TCvDetectResult TCvAtariSTSpectrum512SPXEngine::Detect(TCvLoadSource& ASource) {
  // Every check, down to the unpacked sizes, is in IsSpxFile; nothing is depacked during
  // detection.
  if (!IsSpxFile(ASource.Bytes())) return {};
  return ContentEvidence(ASource, ".spx");
}

}  // namespace CvOpenPlatformAtariSTSpectrum512
