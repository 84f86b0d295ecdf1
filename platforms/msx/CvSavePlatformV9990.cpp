/*
 * Converts pictures for the V9990 bitmap modes and writes them as G9B files. Each engine's Convert
 * first refuses sizes the reader could not load again, builds a screen buffer in the mode's pixel
 * format, dithers or converts the picture into it, and then calls WriteG9B. WriteG9B copies the
 * screen rows without padding and codes them in independent blocks on parallel jobs. The coder is
 * TBlockCoder, whose matches come from TMatchChains or the plain window search. WriteG9B keeps the
 * coded form only when it is shorter than the raw data, then writes header, palette block and data
 * into one "g9b" stream.
 */
#include "platforms/msx/CvSavePlatformV9990.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "app/sources/CvSourceEngines.h"
#include "core/CvExceptions.h"
#include "core/CvReferencePaths.h"
#include "core/CvThreadJob.h"
#include "platforms/msx/CvMSXEncoders.h"
#include "platforms/msx/CvPlatformG9B.h"
#include "platforms/msx/CvSavePlatformMSXBitmap.h"

namespace CvSavePlatformMSX {

using namespace CvPlatformG9B;
using namespace CvPlatformMSX;

namespace {

// Positive values go up to the next multiple of 4 (257 gives 260, 256 stays); zero and negatives
// pass unchanged. The function below does the same for even numbers (5 gives 6).
int32_t V9990RoundUp4(int32_t AValue) { return AValue > 0 ? (AValue + 3) / 4 * 4 : AValue; }
int32_t V9990RoundUpEven(int32_t AValue) { return AValue > 0 ? (AValue + 1) / 2 * 2 : AValue; }

// The farthest a match reaches back, and the longest code one block can
// need: every byte a literal, one flag byte per eight, and the end code.
constexpr int32_t Window = 2048;
// A match of two bytes or more never costs more than the literals it replaces, so all-literal code
// is the longest; the end code's 33 flag bits and the fill fit within the spare bytes.
constexpr int32_t BlockCodeBound = G9BBlockSize + G9BBlockSize / 8 + 8;

// The bit and byte output of one block's code. Flag bytes are reserved in
// the output when the first of their eight flags is put.
class TBlockCoder {
public:
  // Writes into caller-owned memory of ACapacity bytes and allocates nothing; Size counts the
  // reserved flag bytes too.
  TBlockCoder(uint8_t* AOutput, int64_t ACapacity) : FOutput(AOutput), FCapacity(ACapacity) {}

  // False when the capacity has run out.
  bool Code(const uint8_t* AInput, int32_t ALength);
  int64_t Size() const { return FSize; }

private:
  // At capacity nothing is written and false comes back, which Code passes up to its caller.
  bool PutByte(uint8_t AByte) {
    if (FSize >= FCapacity) return false;
    FOutput[FSize++] = AByte;
    return true;
  }
  // FMask 0 means no flag byte is open: the next output position is reserved and zeroed, so a flag
  // byte always precedes the bytes written after its first flag. Flags fill it from bit 7 down;
  // after eight puts the mask shifts out to 0 and the next flag opens a new byte.
  bool PutBit(bool ABit) {
    if (FMask == 0) {
      if (FSize >= FCapacity) return false;
      FFlagAt = FSize++;
      FOutput[FFlagAt] = 0;
      FMask = 0x80;
    }
    if (ABit) FOutput[FFlagAt] |= FMask;
    FMask >>= 1;
    return true;
  }

  uint8_t* FOutput;
  int64_t FCapacity;
  int64_t FSize = 0;
  // Index of the open flag byte; FMask below is the bit the next flag sets, 0 at the start and
  // whenever no flag byte is open.
  int64_t FFlagAt = 0;
  uint8_t FMask = 0;
};

// The longest match for position APosition among the distances 1 ..
// min(APosition, Window), counted forward up to the block's end; on equal
// lengths the smaller distance stays. Its length (0 when none) and distance.
int32_t FindLongestMatch(const uint8_t* AInput, int32_t APosition, int32_t ALength, int32_t& ADistance) {
  // At position 0 there is no earlier byte, so the loop does not run and 0 comes back.
  const int32_t farthest = std::min(APosition, Window);
  const int32_t remaining = ALength - APosition;
  const uint8_t* current = AInput + APosition;
  int32_t best = 0;
  for (int32_t distance = 1; distance <= farthest; ++distance) {
    // The source may overlap the current bytes: for "ababab" at position 2, distance 2 matches 4
    // bytes, as reads stay below the block's end.
    const uint8_t* source = current - distance;
    // Only a longer match can win: it must agree at the best length first.
    if (source[best] != current[best] || source[0] != current[0]) continue;
    int32_t n = 1;
    while (n < remaining && source[n] == current[n]) ++n;
    if (n > best) {
      best = n;
      ADistance = distance;
      // Reaching the block's end means no longer match can exist, so the search stops.
      if (best == remaining) break;
    }
  }
  return best;
}

// The same search through chains of the earlier positions by a hash of
// their first two bytes, nearest first. A match the coder keeps (two bytes
// or more) starts with the same two bytes, so its chain meets every such
// candidate in the same order of distance and the same one wins; shorter
// ones give a literal either way. The plain search tries every distance of
// the window, which on a photo's bytes costs many times more.
class TMatchChains {
public:
  // FLast holds the latest position for each key and FEarlier links each position to the previous
  // one with the same key, -1 ending a chain; with ALength 0 (the plain path) FEarlier stays
  // empty.
  TMatchChains(const uint8_t* AInput, int32_t ALength)
      : FInput(AInput), FLength(ALength), FEarlier(size_t(std::max(ALength, 0)), -1) {
    FLast.fill(-1);
  }

  int32_t Find(int32_t APosition, int32_t& ADistance) {
    // Positions are linked lazily up to APosition, including those a match skipped, so every
    // earlier pair is in a chain; the last byte is never added, since its key would read past the
    // end.
    for (; FAdded < APosition && FAdded + 1 < FLength; ++FAdded) {
      int32_t& last = FLast[Key(FAdded)];
      FEarlier[size_t(FAdded)] = last;
      last = FAdded;
    }
    const int32_t remaining = FLength - APosition;
    // Fewer than two bytes left cannot give a kept match, and Key would read past the block.
    if (remaining < 2) return 0;
    const uint8_t* current = FInput + APosition;
    // nearest is the lowest position within Window; chain positions fall as the walk goes on, so
    // the first one below it (or -1) ends the walk and distances stay within 1..Window.
    const int32_t nearest = APosition - std::min(APosition, Window);
    int32_t best = 0;
    for (int32_t at = FLast[Key(APosition)]; at >= nearest; at = FEarlier[size_t(at)]) {
      const uint8_t* source = FInput + at;
      // Equal keys with equal first bytes imply equal second bytes, so the first-byte test here
      // rejects every hash collision.
      if (source[best] != current[best] || source[0] != current[0]) continue;
      int32_t n = 1;
      while (n < remaining && source[n] == current[n]) ++n;
      if (n > best) {
        best = n;
        ADistance = APosition - at;
        if (best == remaining) break;
      }
    }
    return best;
  }

private:
  // The key is (first << 4) xor second, kept below kKeys by the mask: bytes 0x12, 0x34 give 0x120
  // ^ 0x34 = 0x114.
  size_t Key(int32_t APosition) const {
    return (size_t(FInput[APosition]) << 4 ^ size_t(FInput[APosition + 1])) & (kKeys - 1);
  }

  static constexpr size_t kKeys = 4096;
  const uint8_t* FInput;
  int32_t FLength;
  int32_t FAdded = 0;
  std::array<int32_t, kKeys> FLast;
  std::vector<int32_t> FEarlier;
};

bool TBlockCoder::Code(const uint8_t* AInput, int32_t ALength) {
  // ReferencePaths() selects the plain window search; the chains then get length 0 and are never
  // asked.
  const bool plain = ReferencePaths();
  TMatchChains chains(AInput, plain ? 0 : ALength);
  int32_t position = 0;
  while (position < ALength) {
    int32_t distance = 0;
    const int32_t length =
        plain ? FindLongestMatch(AInput, position, ALength, distance) : chains.Find(position, distance);
    // One-byte matches and no match both become a literal: flag 0, then the byte.
    if (length < 2) {
      if (!PutBit(false) || !PutByte(AInput[position])) return false;
      ++position;
      continue;
    }
    // Length code of v = length - 1: its top bit is implied, every lower
    // bit follows a continuation flag, a 0 flag ends it.
    const uint32_t v = uint32_t(length - 1);
    // For length 6, v = 5 = 101b and top is 2; the flags are 1 (match), then 1,0 and 1,1 for bits
    // 1 and 0, then 0.
    int32_t top = 0;
    while ((v >> (top + 1)) != 0) ++top;
    if (!PutBit(true)) return false;
    for (int32_t bit = top - 1; bit >= 0; --bit)
      if (!PutBit(true) || !PutBit(((v >> bit) & 1) != 0)) return false;
    if (!PutBit(false)) return false;
    // Distances 1..2048 give offsets 0..2047, eleven bits.
    const uint32_t offset = uint32_t(distance - 1);
    // Offsets below 128 take one byte with bit 7 clear; larger ones put the low seven bits with
    // bit 7 set, then bits 10 to 7 as four flags: distance 300 gives offset 299, byte 0xAB and
    // flags 0,0,1,0.
    if (offset < 128) {
      if (!PutByte(uint8_t(offset))) return false;
    } else {
      if (!PutByte(uint8_t((offset & 0x7F) | 0x80))) return false;
      for (int32_t bit = 10; bit >= 7; --bit)
        if (!PutBit(((offset >> bit) & 1) != 0)) return false;
    }
    position += length;
  }
  // End of block: a length code one bit longer than 16, then the flag byte
  // filled up.
  for (int32_t i = 0; i < 33; ++i)
    if (!PutBit(true)) return false;
  // The open flag byte's unused low bits are set to 1, so the block ends on a whole byte.
  while (FMask != 0)
    if (!PutBit(true)) return false;
  return true;
}

// The code of every block of AData, coded in parallel: blocks are
// independent.
class TBlockJob : public TCvJob {
public:
  // Holds only pointers into the caller's data, which must stay alive until the job has run.
  TBlockJob(const uint8_t* AInput, int32_t ALength) : FInput(AInput), FLength(ALength) {}
  void Execute() override {
    // The buffer starts at the bound, so a coder failure means the bound was exceeded and is
    // raised; then it shrinks to the bytes written.
    Code.resize(size_t(BlockCodeBound));
    TBlockCoder coder(Code.data(), BlockCodeBound);
    if (!coder.Code(FInput, FLength)) RaiseInternalError();
    Code.resize(size_t(coder.Size()));
  }
  std::vector<uint8_t> Code;

private:
  const uint8_t* FInput;
  int32_t FLength;
};

std::vector<std::vector<uint8_t>> CodeBlocks(const uint8_t* AData, int32_t ASize) {
  // Ceiling division: the last block holds the remainder, and a size of 0 gives no blocks.
  const int32_t blocks = (ASize + G9BBlockSize - 1) / G9BBlockSize;
  // More blocks than G9BMaxBlocks is an internal error here; WriteG9B checks the count first and
  // keeps raw data instead.
  if (blocks > G9BMaxBlocks) RaiseInternalError();
  TCvJobList jobs;
  for (int32_t i = 0; i < blocks; ++i) {
    const int32_t first = i * G9BBlockSize;
    jobs.AddNew<TBlockJob>(AData + first, std::min(G9BBlockSize, ASize - first));
  }
  jobs.Run(nullptr);
  std::vector<std::vector<uint8_t>> codes;
  // The codes are moved out after Run, by block index, so their order follows the data whatever
  // order the jobs ran in.
  for (int32_t i = 0; i < blocks; ++i) codes.push_back(std::move(static_cast<TBlockJob*>(jobs.GetJob(i))->Code));
  return codes;
}

// Block count, then each block's length and code: the compressed form.
int64_t CompressedSize(const std::vector<std::vector<uint8_t>>& ACodes) {
  // Two blocks coding to 100 and 50 bytes give 1 + 102 + 52 = 155.
  int64_t size = 1;
  for (const std::vector<uint8_t>& code : ACodes) size += 2 + int64_t(code.size());
  return size;
}

// AOutput must have CompressedSize bytes; the count takes one byte and each length two bytes, low
// byte first.
void PutCompressed(const std::vector<std::vector<uint8_t>>& ACodes, uint8_t* AOutput) {
  *AOutput++ = uint8_t(ACodes.size());
  for (const std::vector<uint8_t>& code : ACodes) {
    *AOutput++ = uint8_t(code.size());
    *AOutput++ = uint8_t(code.size() >> 8);
    if (!code.empty()) std::memcpy(AOutput, code.data(), code.size());
    AOutput += code.size();
  }
}

// The raw G9B data of a screen: each row's bytes, unpadded.
std::vector<uint8_t> RawData(const TCvBitmapData& AScreen, int32_t ABits) {
  // Rows keep only G9BRowBytes bytes, dropping the screen's line padding; a line shorter than that
  // is an internal error.
  const int32_t rowBytes = G9BRowBytes(ABits, AScreen.Width());
  if (AScreen.BytesPerLine() < rowBytes) RaiseInternalError();
  std::vector<uint8_t> raw(size_t(rowBytes) * size_t(AScreen.Height()));
  for (int32_t y = 0; y < AScreen.Height(); ++y)
    std::memcpy(raw.data() + size_t(y) * size_t(rowBytes), AScreen.GetScanline(y), size_t(rowBytes));
  return raw;
}

// Refuses, before anything is converted, a size whose file the reader would
// not open again: sides above 8000, or a file of the load limit or more. The
// raw form is the longest the file gets (a compressed one is kept only when
// shorter), and below the load limit its data size fits the header's 24 bits.
void CheckG9BSize(const TBitmap32& ABitmap32, int32_t ABits, int32_t AColorType) {
  const int32_t w = ABitmap32.Width(), h = ABitmap32.Height();
  CheckDestPictureSize("A .g9b picture", w, h, G9BMaxDimension, G9BMaxDimension);
  CheckDestFileSize("A .g9b file", w, h, G9BRawFileSize(ABits, AColorType, w, h));
}
static_assert(CvMaxLoadSourceSize <= 0x1000000, "a file under the load limit has a 24-bit data size");

TCvDestEngineOptions& CheckedOptions(TCvDestEngineOptions* AOptions) {
  // A null options pointer is raised as an internal error rather than dereferenced.
  if (!AOptions) RaiseInternalError();
  return *AOptions;
}

// BP2, BP4 and BP6: a palette of AColors colours of the 32768, dithered
// into AScreen and written with ABits a pixel.
std::unique_ptr<TCvBitmap> ConvertPaletteMode(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                              TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                              TCvStreamListPtr& AStreams, int32_t AColors, int32_t ABits,
                                              TCvBitmapData& AScreen) {
  TCvDestEngineOptions& options = CheckedOptions(AOptions);
  // levels comes back from DitherToRegisterPalette and lets WriteG9B turn the options' palette
  // colours into level indexes.
  std::unique_ptr<TCvPaletteRGB> levels;
  std::unique_ptr<TCvBitmap> result = DitherToRegisterPalette(ACancel, ABitmap32, options, AProgress, AColors, AScreen,
                                                              TCvPaletteType::ptRGB555, false, levels);
  TCvBaseBPEngine::WriteG9B(AStreams, ABits, G9BColorPalette, AScreen, levels.get(), options.GetPalette());
  return result;
}

}  // namespace

// ---------------------------------------------------------------------------
// Screens

TCvBPScreenMemory::TCvBPScreenMemory(int32_t AWidth, int32_t AHeight, int32_t ABits) {
  // Sides are limited to 65535 before the size is computed; the memory, sized as the raw G9B data,
  // starts zeroed.
  if (AWidth <= 0 || AHeight <= 0 || AWidth > 65535 || AHeight > 65535) RaiseInternalError();
  Memory.assign(size_t(G9BRawDataSize(ABits, AWidth, AHeight)), 0);
}

TCvBP2Screen::TCvBP2Screen(int32_t AWidth, int32_t AHeight)
    : TCvBPScreenMemory(AWidth, AHeight, 2), TCvScreen2(AWidth, AHeight, Memory) {}

TCvBP4Screen::TCvBP4Screen(int32_t AWidth, int32_t AHeight)
    : TCvBPScreenMemory(AWidth, AHeight, 4), TCvScreen4(AWidth, AHeight, Memory) {}

TCvBP8Screen::TCvBP8Screen(int32_t AWidth, int32_t AHeight) : TCvMSXScreen8(AWidth, AHeight) {
  // Lines are AWidth bytes apart, with no padding.
  SetBytesPerLine(AWidth);
}

TCvBP16Screen::TCvBP16Screen(int32_t AWidth, int32_t AHeight)
    : TCvBPScreenMemory(AWidth, AHeight, 16), TCvScreen16(AWidth, AHeight, Memory) {}

void TCvBP16GrayScreen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  // Only the low five bits count, copied into all three fields: level 20 gives 20 | 640 | 20480 =
  // 21140.
  const int32_t level = AColor & 31;
  TCvBP16Screen::SetPixel(X, Y, level | (level << 5) | (level << 10));
}

// ---------------------------------------------------------------------------
// BD16 dithering

std::unique_ptr<TCvBitmap24> TCvBD16Image::DitherToRGB555(const std::atomic<bool>* ACancel,
                                                          TCvDestEngineOptions& AOptions, TCvBitmapData& AScreen,
                                                          const TCvPaletteRGB& APaletteRGB) {
  SetTotalError(0.0);
  const bool gray = AOptions.GrayPalette();
  const TCvDitherMethod method = AOptions.DitherMethod();
  const bool ordered = AOptions.IsOrderedDither();
  // Ordered dithering turns serpentine off in the options themselves, then prepares its pattern
  // for this level set.
  if (ordered) {
    AOptions.SetSerpentine(false);
    PrepareOrdered(&APaletteRGB, gray);
  }
  const bool serpentine = AOptions.Serpentine();
  const double strength = AOptions.ErrorDiffusion() / 100.0;
  if (gray) ConvertToGray();
  auto preview = std::make_unique<TCvBitmap24>(Width(), Height());
  // Rows start unmirrored; preview and AScreen take the image's mirroring on each row, so all
  // three are walked in the same direction.
  SetMirrored(false);
  try {
    for (int32_t y = 0; y < Height(); ++y) {
      preview->SetMirrored(Mirrored());
      AScreen.SetMirrored(Mirrored());
      for (int32_t j = 0; j < Width(); ++j) {
        CheckAbort(ACancel);
        TCvColor* pixel = GetPixels(j, y);
        TCvLinRGBColor target;
        if (ordered)
          OrderedOffset(target, j, y, method, strength, gray, pixel);
        else
          target = pixel->GetLinRGB();
        const int32_t index = gray ? APaletteRGB.FindNearestGrayLin(target) : APaletteRGB.FindNearest(target);
        preview->SetPixel(j, y, APaletteRGB.GetRGBQuad(index));
        // The level set's index is (r x 32 + g) x 32 + b.
        AScreen.SetPixel(j, y, (((index >> 5) & 31) << 10) | (((index >> 10) & 31) << 5) | (index & 31));
        TCvLinRGBColor chosen = APaletteRGB.GetLinRGB(index);
        const TCvLinRGBColor before = pixel->GetLinRGB();
        // Adds this pixel's error to the total reset at the start.
        AddError(before, chosen);
        pixel->SetLinRGB(chosen);
        // In gray mode the diffused error is taken against the level's gray value rather than its
        // colour.
        if (gray) {
          const double g = APaletteRGB.GetLinGray(index);
          chosen = {g, g, g};
        }
        DiffuseErrorRGB(j, y, method,
                        {(before.R - chosen.R) * strength, (before.G - chosen.G) * strength,
                         (before.B - chosen.B) * strength});
      }
      if (serpentine) SetMirrored(!Mirrored());
    }
  } catch (...) {
    AScreen.SetMirrored(false);
    throw;
  }
  AScreen.SetMirrored(false);
  preview->SetMirrored(false);
  return preview;
}

// ---------------------------------------------------------------------------
// Options

TCvBP2EngineOptions::TCvBP2EngineOptions() {
  // Every V9990 options class here sets this pixel aspect; BP2 also picks its palette with
  // pmColorBrightBruteforce.
  SetPixelAspectIndex(TCvPixelAspect::pa1_138x1);
  SetPaletteMode(TCvPaletteMode::pmColorBrightBruteforce);
}

// BP2 widths go up to a multiple of 4, BP4 widths to an even number; BP6 keeps them.
void TCvBP2EngineOptions::SetWidth(int32_t AValue) { TCvDestEngineOptions::SetWidth(V9990RoundUp4(AValue)); }

void TCvBP2EngineOptions::UpdatePalette() {
  // During a batch update (UpdateCount above 0) the palette is left alone; otherwise the full
  // palette becomes the RGB555 level set the colours are chosen from.
  if (UpdateCount() > 0) return;
  FFullPalette = TCvPaletteRGB::Create(TCvPaletteType::ptRGB555, false);
}

TCvBP4EngineOptions::TCvBP4EngineOptions() {
  SetPixelAspectIndex(TCvPixelAspect::pa1_138x1);
  SetPaletteMode(TCvPaletteMode::pmColor);
}

void TCvBP4EngineOptions::SetWidth(int32_t AValue) { TCvDestEngineOptions::SetWidth(V9990RoundUpEven(AValue)); }

void TCvBP4EngineOptions::UpdatePalette() {
  if (UpdateCount() > 0) return;
  FFullPalette = TCvPaletteRGB::Create(TCvPaletteType::ptRGB555, false);
}

TCvBP6EngineOptions::TCvBP6EngineOptions() {
  SetPixelAspectIndex(TCvPixelAspect::pa1_138x1);
  SetPaletteMode(TCvPaletteMode::pmColor);
}

void TCvBP6EngineOptions::UpdatePalette() {
  if (UpdateCount() > 0) return;
  FFullPalette = TCvPaletteRGB::Create(TCvPaletteType::ptRGB555, false);
}

TCvBD8EngineOptions::TCvBD8EngineOptions() {
  SetPixelAspectIndex(TCvPixelAspect::pa1_138x1);
  SetPaletteMode(TCvPaletteMode::pmColor);
}

TCvBYKJEngineOptions::TCvBYKJEngineOptions() {
  SetPixelAspectIndex(TCvPixelAspect::pa1_138x1);
  // BYKJ and BYUV set a palette type rather than a mode, and round widths up to multiples of 4.
  SetPaletteType(TCvPaletteType::ptMSXYJK);
}

void TCvBYKJEngineOptions::SetWidth(int32_t AValue) { TCvDestEngineOptions::SetWidth(V9990RoundUp4(AValue)); }

TCvBYUVEngineOptions::TCvBYUVEngineOptions() {
  SetPixelAspectIndex(TCvPixelAspect::pa1_138x1);
  SetPaletteType(TCvPaletteType::ptMSXYUV);
}

void TCvBYUVEngineOptions::SetWidth(int32_t AValue) { TCvDestEngineOptions::SetWidth(V9990RoundUp4(AValue)); }

TCvBD16EngineOptions::TCvBD16EngineOptions() {
  SetPixelAspectIndex(TCvPixelAspect::pa1_138x1);
  SetPaletteMode(TCvPaletteMode::pmColor);
}

// ---------------------------------------------------------------------------
// G9B writing

uint16_t TCvBaseBPEngine::CompressG9BBlock(const uint8_t*& AInput, int32_t ALength, uint8_t*& AOutput,
                                           int32_t& ARemaining) {
  // Takes 1..G9BBlockSize input bytes and non-negative room; running out of room is an internal
  // error too. AInput, AOutput and ARemaining move past this block so calls can be chained, and
  // the code size is returned.
  if (ALength < 1 || ALength > G9BBlockSize || ARemaining < 0) RaiseInternalError();
  TBlockCoder coder(AOutput, ARemaining);
  if (!coder.Code(AInput, ALength)) RaiseInternalError();
  AInput += ALength;
  AOutput += coder.Size();
  ARemaining -= int32_t(coder.Size());
  return uint16_t(coder.Size());
}

// Unlike WriteG9B, this raises instead of keeping raw data when the block count or the capacity
// falls short; it returns the bytes written.
int32_t TCvBaseBPEngine::CompressG9BData(const uint8_t* AData, int32_t ASize, uint8_t* AOutput, int32_t ACapacity) {
  if (ASize < 0) RaiseInternalError();
  const std::vector<std::vector<uint8_t>> codes = CodeBlocks(AData, ASize);
  const int64_t size = CompressedSize(codes);
  if (size > ACapacity) RaiseInternalError();
  PutCompressed(codes, AOutput);
  return int32_t(size);
}

void TCvBaseBPEngine::WriteG9B(TCvStreamListPtr& AStreams, int32_t ABits, int32_t AColorType,
                               const TCvBitmapData& AScreen, const TCvPaletteRGB* APaletteRGB,
                               const TCvPalette* APalette) {
  TCvG9BHeader header;
  // InitG9BHeader fills the header for the raw form and returns the raw data size.
  const int32_t rawSize = InitG9BHeader(header, ABits, AColorType, AScreen.Width(), AScreen.Height());
  const std::vector<uint8_t> raw = RawData(AScreen, ABits);
  const int32_t blocks = (rawSize + G9BBlockSize - 1) / G9BBlockSize;

  // Compressed only when that is smaller: a compressed form at least as
  // long as the raw data (tiny pictures, noise) is not kept.
  std::vector<std::vector<uint8_t>> codes;
  // Empty pictures and those with more than G9BMaxBlocks blocks stay raw; so does raw data of 100
  // bytes that codes to 120.
  if (blocks <= G9BMaxBlocks && rawSize > 0) {
    codes = CodeBlocks(raw.data(), rawSize);
    if (CompressedSize(codes) >= rawSize) codes.clear();
  }
  const bool compressed = !codes.empty();
  if (compressed) {
    // Header byte 12 set to 1 marks the coded form, and the data size becomes the coded one, so
    // the offsets and stream size below follow it.
    header[12] = 1;
    SetG9BDataSize(header, CompressedSize(codes));
  }

  const int32_t paletteOffset = GetG9BPaletteOffset(header);
  const int32_t dataOffset = GetG9BDataOffset(header);
  if (!AStreams) AStreams = std::make_unique<TCvStreamList>();
  // The stream is exactly the data offset plus the data size.
  TCvStream* stream = AStreams->Add("g9b", int64_t(dataOffset) + GetG9BDataSize(header));
  uint8_t* out = stream->Memory();
  std::memcpy(out, header.data(), header.size());
  // header[7] gives the palette entries; each gets three level indexes, and entries with no
  // palette, no level set or past the palette's count are zero, as for BD8, BYKJ, BYUV and BD16,
  // which pass none.
  for (int32_t i = 0; i < header[7]; ++i) {
    uint8_t r = 0, g = 0, b = 0;
    if (APalette && APaletteRGB && i < APalette->GetCount())
      APaletteRGB->GetLevelIndexes(APalette->GetStdRGB(i), r, g, b);
    out[paletteOffset + 3 * i] = r;
    out[paletteOffset + 3 * i + 1] = g;
    out[paletteOffset + 3 * i + 2] = b;
  }
  if (compressed)
    PutCompressed(codes, out + dataOffset);
  else
    std::memcpy(out + dataOffset, raw.data(), raw.size());
}

// ---------------------------------------------------------------------------
// Engines

std::unique_ptr<TCvDestEngineOptions> TCvBP2Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvBP2EngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvBP2Engine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                 const TCvPalette256*, const TCvPalette256*,
                                                 TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                                 TCvStreamListPtr& AStreams) const {
  // The size check runs first so nothing is converted for a file the reader would refuse; BP2
  // takes 4 colours at 2 bits a pixel.
  CheckG9BSize(ABitmap32, 2, 0);
  TCvBP2Screen screen(ABitmap32.Width(), ABitmap32.Height());
  return ConvertPaletteMode(ACancel, ABitmap32, AOptions, AProgress, AStreams, 4, 2, screen);
}

std::unique_ptr<TCvDestEngineOptions> TCvBP4Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvBP4EngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvBP4Engine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                 const TCvPalette256*, const TCvPalette256*,
                                                 TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                                 TCvStreamListPtr& AStreams) const {
  CheckG9BSize(ABitmap32, 4, 0);
  TCvBP4Screen screen(ABitmap32.Width(), ABitmap32.Height());
  // BP4: 16 colours at 4 bits a pixel.
  return ConvertPaletteMode(ACancel, ABitmap32, AOptions, AProgress, AStreams, 16, 4, screen);
}

std::unique_ptr<TCvDestEngineOptions> TCvBP6Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvBP6EngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvBP6Engine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                 const TCvPalette256*, const TCvPalette256*,
                                                 TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                                 TCvStreamListPtr& AStreams) const {
  CheckG9BSize(ABitmap32, 8, G9BColorPalette);
  TCvBP8Screen screen(ABitmap32.Width(), ABitmap32.Height());
  // BP6: 64 colours on a screen of 8 bits a pixel.
  return ConvertPaletteMode(ACancel, ABitmap32, AOptions, AProgress, AStreams, 64, 8, screen);
}

std::unique_ptr<TCvDestEngineOptions> TCvBD8Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvBD8EngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvBD8Engine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                 const TCvPalette256*, const TCvPalette256*,
                                                 TCvDestEngineOptions* AOptions, TCvDestProgress*,
                                                 TCvStreamListPtr& AStreams) const {
  CheckG9BSize(ABitmap32, 8, G9BColorBD8);
  TCvDestEngineOptions& options = CheckedOptions(AOptions);
  // BD8 refuses a custom palette; main is rebuilt from the MSX256 level set without its entry 0,
  // and dithered results map to chip colour bytes through fixed.
  CheckDestNoCustomPalette(options);
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
  // F: the chip's colours by colour byte; S: the same colours in level order.
  TCvPalette256 fixed;
  LoadV9990Palette256(fixed);
  const std::unique_ptr<TCvPaletteRGB> levels = TCvPaletteRGB::CreateMSX256();
  TCvPalette256* main = options.GetPalette();
  main->AssignColors(levels.get());
  main->Delete(0);
  TCvBP8Screen screen(ABitmap32.Width(), ABitmap32.Height());
  std::unique_ptr<TCvBitmap> result;
  switch (options.PaletteMode()) {
    case TCvPaletteMode::pmBlackWhite: {
      // Black and white: the chip colour nearest the darkest main colour and chip byte 255 are the
      // two values.
      const TCvLinRGBColor dark = main->GetLinRGB(main->FindNearest(TCvLinRGBColor{0.0, 0.0, 0.0}));
      const int32_t index0 = fixed.FindNearest(dark);
      result = image->DitherMono(ACancel, options, &screen, &fixed, index0, 255);
      break;
    }
    case TCvPaletteMode::pmGray: {
      // The blue levels made gray, each moved to its nearest chip colour.
      TCvPalette256 grays;
      for (int32_t i = 0; i < 4; ++i) {
        TCvLinRGBColor gray = levels->GetLinRGB(i);
        gray.R = gray.B;
        gray.G = gray.B;
        grays.AddLinRGB(main->GetLinRGB(main->FindNearest(gray)));
      }
      main->Assign(&grays);
      // Four levels, with the gray palette flag set for the dither.
      options.SetGrayPalette(true);
      result = image->DitherToPalette(ACancel, options, &screen, main, &fixed);
      break;
    }
    case TCvPaletteMode::pmColor:
      result = image->DitherToPalette(ACancel, options, &screen, main, &fixed);
      break;
    // Any other palette mode is an internal error.
    default: RaiseInternalError();
  }
  WriteG9B(AStreams, 8, G9BColorBD8, screen, nullptr, nullptr);
  return result;
}

std::unique_ptr<TCvDestEngineOptions> TCvBYKJEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvBYKJEngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvBYKJEngine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                  const TCvPalette256*, const TCvPalette256*,
                                                  TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                                  TCvStreamListPtr& AStreams) const {
  CheckG9BSize(ABitmap32, 8, G9BColorYJK);
  TCvDestEngineOptions& options = CheckedOptions(AOptions);
  TCvYJKImage image(ABitmap32, AOptions);
  TCvBP8Screen screen(ABitmap32.Width(), ABitmap32.Height());
  // The YJK image writes its own codes into the 8-bit screen and returns the preview; no palette
  // block is written.
  std::unique_ptr<TCvBitmap24> preview = image.Convert(ACancel, AProgress, options, screen);
  WriteG9B(AStreams, 8, G9BColorYJK, screen, nullptr, nullptr);
  return preview;
}

std::unique_ptr<TCvDestEngineOptions> TCvBYUVEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvBYUVEngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvBYUVEngine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                  const TCvPalette256*, const TCvPalette256*,
                                                  TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                                  TCvStreamListPtr& AStreams) const {
  CheckG9BSize(ABitmap32, 8, G9BColorYUV);
  TCvDestEngineOptions& options = CheckedOptions(AOptions);
  TCvYUVImage image(ABitmap32, AOptions);
  TCvBP8Screen screen(ABitmap32.Width(), ABitmap32.Height());
  // The same path as BYKJ, with YUV codes.
  std::unique_ptr<TCvBitmap24> preview = image.Convert(ACancel, AProgress, options, screen);
  WriteG9B(AStreams, 8, G9BColorYUV, screen, nullptr, nullptr);
  return preview;
}

std::unique_ptr<TCvDestEngineOptions> TCvBD16Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvBD16EngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvBD16Engine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                  const TCvPalette256*, const TCvPalette256*,
                                                  TCvDestEngineOptions* AOptions, TCvDestProgress*,
                                                  TCvStreamListPtr& AStreams) const {
  CheckG9BSize(ABitmap32, 16, 0);
  TCvDestEngineOptions& options = CheckedOptions(AOptions);
  CheckDestNoCustomPalette(options);
  const TCvPaletteMode mode = options.PaletteMode();
  // In gray mode the level set is built gray and dithered through its gray palette into a screen
  // that repeats each level in all three fields.
  const std::unique_ptr<TCvPaletteRGB> levels =
      TCvPaletteRGB::Create(TCvPaletteType::ptRGB555, mode == TCvPaletteMode::pmGray);
  std::unique_ptr<TCvBitmap> result;
  switch (mode) {
    case TCvPaletteMode::pmGray: {
      std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
      TCvBP16GrayScreen screen(ABitmap32.Width(), ABitmap32.Height());
      options.SetGrayPalette(true);
      result = image->DitherToPalette(ACancel, options, &screen, levels->GrayPalette(), nullptr);
      WriteG9B(AStreams, 16, 0, screen, nullptr, nullptr);
      break;
    }
    case TCvPaletteMode::pmColor: {
      TCvBD16Image image(ABitmap32, AOptions);
      TCvBP16Screen screen(ABitmap32.Width(), ABitmap32.Height());
      // Colour mode dithers straight to the RGB555 levels with TCvBD16Image.
      result = image.DitherToRGB555(ACancel, options, screen, *levels);
      WriteG9B(AStreams, 16, 0, screen, nullptr, nullptr);
      break;
    }
    default: RaiseInternalError();
  }
  return result;
}

}  // namespace CvSavePlatformMSX
