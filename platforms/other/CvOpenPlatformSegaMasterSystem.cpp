/*
 * Renders Sega Master System pictures from a saved video chip state: 16 register bytes, 32 bytes
 * of colour RAM and 16384 bytes of video RAM. The MSBMP reader finds them at offsets its header
 * gives, and the MEKA reader at fixed places that depend on the state's version. Each constructor
 * locates the three views and hands them to SetupScreen. The shared Load then builds a 32-colour
 * palette and draws, in order, the background tiles without priority, the sprites, and the tiles
 * with the priority bit. MSBMP files also give up to three text lines as the comment.
 */
#include "platforms/other/CvOpenPlatformSegaMasterSystem.h"

#include <cstring>

#include "core/CvAnsi.h"
#include "core/CvExceptions.h"
#include "platforms/other/CvPlatformSegaMasterSystem.h"

namespace CvOpenPlatformSegaMasterSystem {

using namespace CvPlatformSegaMasterSystem;

namespace {

constexpr int64_t SMSVideoRamSize = 16384;
constexpr int32_t SMSHeight = 192;

// The places of a MEKA state's registers, video RAM and colour RAM, or
// false at the first field out of range or missing.
struct TCvMekaLayout {
  int64_t Registers = 0, VideoRam = 0, ColorRam = 0;
};

// The header is "MEKA", 0x1A, a version from 5 to 14 and a zero byte. The fields after it start at
// 7, or at 11 from version 12 on, and the RAM base moves 2 bytes further from version 13. For
// version 12, Registers = 11 + 52 = 63 and the RAM base is 11 + 96 = 107, which puts video RAM at
// 8299 and colour RAM at 24683, just past the 16384 bytes of video RAM.
bool FindMekaLayout(TCvByteView AData, TCvMekaLayout& ALayout) {
  if (!AData.Has(0, 4) || std::memcmp(AData.Data(), "MEKA", 4) != 0) return false;
  if (!AData.Has(4, 1) || AData[4] != 0x1A) return false;
  if (!AData.Has(5, 1)) return false;
  const int32_t version = AData[5];
  if (version < 5 || version > 14) return false;
  if (!AData.Has(6, 1) || AData[6] != 0) return false;
  const int64_t h = version < 12 ? 7 : 11;
  ALayout.Registers = h + 52;
  if (!AData.Has(ALayout.Registers, 16)) return false;
  const int64_t r = h + (version < 13 ? 96 : 98);
  ALayout.VideoRam = r + 8192;
  if (!AData.Has(ALayout.VideoRam, SMSVideoRamSize)) return false;
  ALayout.ColorRam = r + 24576;
  return AData.Has(ALayout.ColorRam, 32);
}

// Strips spaces and tabs from both ends; a line made only of blanks gives an empty string.
std::string TrimSMSText(const std::string& AText) {
  const size_t first = AText.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return AText.substr(first, AText.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::string ReadMSBMPTextLine(TCvByteView& AText, bool& AEnd) {
  std::string line;
  int64_t i = 0;
  while (i < AText.Size()) {
    const uint8_t c = AText[i];
    // 0x1A ends the whole text, so the rest of the view is consumed with it.
    if (c == 0x1A) {
      AEnd = true;
      i = AText.Size();
      break;
    }
    ++i;
    if (c == '\r' || c == '\n') {
      // A CR LF or LF CR pair counts as one line end, so "AB\r\nC" returns "AB" and leaves "C" in
      // AText.
      const uint8_t other = c == '\r' ? '\n' : '\r';
      if (i < AText.Size() && AText[i] == other) ++i;
      break;
    }
    line += char(c);
  }
  AText = AText.From(i);
  return TrimSMSText(AnsiToUtf8(line));
}

// ---------------------------------------------------------------------------
// Rendering

void TCvBaseSegaMasterSystemEngine::SetupScreen(TCvByteView ARegisters, TCvByteView AColorRam,
                                                TCvByteView AVideoRam) {
  FRegisters = ARegisters.Sub(0, 16);
  FColorRam = AColorRam.Sub(0, 32);
  FVideoRam = AVideoRam.Sub(0, SMSVideoRamSize);
  // With bit 5 of register 0 set, the picture drops the leftmost 8 columns, and both drawing
  // passes subtract them from x.
  FWidth = (Register(0) & 0x20) != 0 ? 248 : 256;
  FHeight = SMSHeight;
  // Five bits index 32 entries: 16 for tiles, and 16 more for sprites and for tiles that pick the
  // second palette.
  FBits = 5;
  FPaletteColumns = 32;
  FPlatformName = "Sega Master System";
  FDefaultPixelAspect = TCvPixelAspect::pa1_138x1;
  FPixelAspects.set(size_t(FDefaultPixelAspect));
}

void TCvBaseSegaMasterSystemEngine::DrawBackground(TCvBitmap& ABitmap, int32_t APriority) const {
  const uint8_t* vram = FVideoRam.Data();
  // The name table base comes from register 2, so 0xFF gives 0x0E × 1024 = 14336. Its 28 × 32
  // two-byte entries end at 16127, and tile data reaches at most 511 × 32 + 31 = 16383, so every
  // read stays inside video RAM.
  const int64_t names = int64_t(Register(2) & 0x0E) * 1024;
  const bool narrow = (Register(0) & 0x20) != 0;
  for (int32_t row = 0; row < 28; ++row)
    for (int32_t column = 0; column < 32; ++column) {
      const int64_t at = names + (row * 32 + column) * 2;
      const int32_t entry = vram[at] | vram[at + 1] << 8;
      // This pass draws only tiles whose priority bit (bit 12) equals APriority.
      if ((entry & 0x1000) != APriority) continue;
      const int64_t tile = int64_t(entry & 0x1FF) * 32;
      const int32_t palette = (entry & 0x800) != 0 ? 16 : 0;
      for (int32_t k = 0; k < 8; ++k) {
        // Bit 10 flips the tile vertically and bit 9 flips it horizontally; each tile line is 4
        // bytes, one per bit plane.
        const int64_t line = tile + ((entry & 0x400) != 0 ? 7 - k : k) * 4;
        // Register 9 scrolls vertically over a 224-line wrap, and rows that land past the 192
        // shown lines are skipped.
        int32_t y = 8 * row + k - Register(9);
        if (y < 0) y += 224;
        else if (y >= 224) y -= 224;
        if (y < 0 || y >= FHeight) continue;
        for (int32_t l = 0; l < 8; ++l) {
          const int32_t bit = 7 - ((entry & 0x200) != 0 ? 7 - l : l);
          int32_t color = palette;
          for (int32_t p = 0; p < 4; ++p) color |= (vram[line + p] >> bit & 1) << p;
          // Index 0 is left undrawn so that what lies beneath shows through.
          if (color == 0) continue;
          // Register 8 scrolls horizontally with a wrap at 256. Column 0 with a scroll of 8 lands
          // at 248, or at 240 on a narrow screen.
          const int32_t x = ((8 * column + l - Register(8)) & 255) - (narrow ? 8 : 0);
          if (x < 0 || x >= FWidth) continue;
          ABitmap.SetPixel(x, y, color);
        }
      }
    }
}

void TCvBaseSegaMasterSystemEngine::DrawSprites(TCvBitmap& ABitmap) const {
  const uint8_t* vram = FVideoRam.Data();
  // The sprite table holds 64 Y bytes, then from offset 128 a pair of X and pattern bytes for each
  // sprite.
  const int64_t table = int64_t(Register(5) & 0x7E) * 128;
  const int64_t patterns = (Register(6) & 0x04) != 0 ? 8192 : 0;
  const int32_t height = (Register(1) & 0x02) != 0 ? 16 : 8;
  // Sprite X is counted in full screen columns, so 8 is added back for the narrow screen and
  // another 8 when bit 3 of register 0 is set.
  const int32_t shift = ((Register(0) & 0x20) != 0 ? 8 : 0) + ((Register(0) & 0x08) != 0 ? 8 : 0);
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t x = 0; x < FWidth; ++x) {
      int32_t covering = 0;
      for (int32_t i = 0; i < 64; ++i) {
        const int32_t spriteY = vram[table + i];
        // A Y of 0xD0 ends the sprite list.
        if (spriteY == 0xD0) break;
        // A sprite covers the lines after its Y: a Y of 10 puts its first line at 11, where c is
        // 0. The byte wrap lets a Y near 255 reach the top lines.
        const int32_t c = (y - spriteY - 1) & 255;
        if (c >= height) continue;
        // Past eight sprites on this line the rest are ignored, and the first sprite in table
        // order with a set pixel wins.
        if (++covering > 8) break;
        const int32_t d = x - vram[table + 128 + 2 * i] + shift;
        if (d < 0 || d >= 8) continue;
        int32_t n = vram[table + 129 + 2 * i];
        // In 16-line sprites the lower half uses the odd pattern of the even/odd pair.
        if (height == 16 && c > 7) n = (n & 0xFE) + 1;
        const int64_t line = patterns + int64_t(n) * 32 + (c & 7) * 4;
        int32_t color = 0;
        for (int32_t p = 0; p < 4; ++p) color |= (vram[line + p] >> (7 - d) & 1) << p;
        if (color != 0) {
          // Sprites take their colours from the second half of the palette.
          ABitmap.SetPixel(x, y, color + 16);
          break;
        }
      }
    }
}

std::unique_ptr<TCvBitmap> TCvBaseSegaMasterSystemEngine::Load() {
  // Palette2 holds the platform's full colour set, while the picture's own palette is the 32
  // colour RAM entries, each masked to 6 bits.
  CreatePalette2();
  LoadSegaMasterSystemPalette(*FPalette2);
  FPalette->Clear();
  for (int32_t i = 0; i < 32; ++i) FPalette->AddStdRGB(SegaMasterSystemColor(FColorRam[i] & 0x3F));
  return MakeOpenedPicture(FWidth, FHeight, [&]() -> std::unique_ptr<TCvBitmap> {
    auto bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
    // The draw order sets the layers: low-priority tiles, then sprites, then priority tiles over
    // the sprites.
    DrawBackground(*bitmap, 0);
    DrawSprites(*bitmap);
    DrawBackground(*bitmap, 0x1000);
    return bitmap;
  });
}

// ---------------------------------------------------------------------------
// The readers

TCvSegaMasterSystemEngine::TCvSegaMasterSystemEngine(TCvLoadSource& ASource)
    : TCvBaseSegaMasterSystemEngine(ASource) {
  const TCvByteView data = ASource.Bytes();
  if (!IsMSBMPHeader(data.Data(), data.Size())) throw Exception("The MSBMP file is damaged");
  // Byte 6 gives the text offset and the word at 7 gives the state offset. The state holds the
  // registers, then colour RAM 16 bytes on and video RAM 80 bytes on.
  const int64_t text = data[6], state = data.Word(7);
  SetupScreen(data.Sub(state, 16), data.Sub(state + 16, 32), data.Sub(state + 80, SMSVideoRamSize));
  FDefaultExtension = ".sbm";
  TCvByteView rest = data.Sub(text, state - text);
  bool end = false;
  // At most three lines are read; blank ones count toward the three but are not kept, and kept
  // lines are joined with " / ".
  for (int32_t i = 0; i < 3 && !end && !rest.Empty(); ++i) {
    const std::string line = ReadMSBMPTextLine(rest, end);
    if (line.empty()) continue;
    if (!FComment.empty()) FComment += " / ";
    FComment += line;
  }
}

TCvDetectResult TCvSegaMasterSystemEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView data = ASource.Bytes();
  if (data.Size() <= 9 || !IsMSBMPHeader(data.Data(), data.Size())) return {};
  // The first register byte of the state must have bit 2 set.
  if ((data[data.Word(7)] & 0x04) == 0) return {};
  TCvDetectResult result = TCvDetectFlag::Content | TCvDetectFlag::ExactSize;
  if (ASource.Extension() == ".sbm") result |= TCvDetectFlag::Extension;
  return result;
}

TCvMekaSnapshotEngine::TCvMekaSnapshotEngine(TCvLoadSource& ASource) : TCvBaseSegaMasterSystemEngine(ASource) {
  const TCvByteView data = ASource.Bytes();
  TCvMekaLayout layout;
  if (!FindMekaLayout(data, layout)) throw Exception("The MEKA save state is damaged");
  SetupScreen(data.Sub(layout.Registers, 16), data.Sub(layout.ColorRam, 32),
              data.Sub(layout.VideoRam, SMSVideoRamSize));
  FDefaultExtension = ASource.Extension();
}

TCvDetectResult TCvMekaSnapshotEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView data = ASource.Bytes();
  TCvMekaLayout layout;
  if (data.Size() <= SMSVideoRamSize || !FindMekaLayout(data, layout)) return {};
  // The file must also hold more than 32 bytes from colour RAM on.
  if ((data[layout.Registers] & 0x04) == 0 || data.Size() - layout.ColorRam <= 32) return {};
  return TCvDetectFlag::Content;
}

}  // namespace CvOpenPlatformSegaMasterSystem

void RegisterSegaMasterSystemSourceEngines() {
  using namespace CvOpenPlatformSegaMasterSystem;
  RegisterSourceEngine(SourceEngineClass<TCvSegaMasterSystemEngine>("TCvSegaMasterSystemEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvMekaSnapshotEngine>("TCvMekaSnapshotEngine"));
}
