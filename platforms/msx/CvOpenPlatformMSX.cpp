/*
 * Reads MSX screen dumps saved with a BSAVE header, screens 2 to 12, together with the palettes
 * and sprites stored with them. Each engine's Detect matches either an extension plus a minimum
 * size and marker, or an exact size and header alone. The constructor checks the dump size and
 * looks for companion files keyed on the opened name: a second page for interlace, a palette
 * program, or a palette file with variants. It then fixes the size, bits and aspect through
 * SetTexts. Load chooses the palette through LoadScreenPalette, decodes the pixel rows through
 * ForEachRow, and may draw sprites from the attribute and pattern tables inside the dump.
 */
#include "platforms/msx/CvOpenPlatformMSX.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/CvExceptions.h"
#include "platforms/msx/CvOpenPlatformG9B.h"
#include "platforms/msx/CvOpenPlatformMSXFiles.h"
#include "platforms/msx/CvPlatformMSX.h"

using namespace CvPlatformMSX;

namespace CvOpenPlatformMSX {

namespace {

// The MSX2 start-up palette, and the Screen 6 one.
constexpr std::array<uint8_t, 32> DefaultPalette16 = {
    0x00, 0x00, 0x00, 0x00, 0x11, 0x06, 0x33, 0x07, 0x17, 0x01, 0x27, 0x03, 0x51, 0x01, 0x27, 0x06,
    0x71, 0x01, 0x73, 0x03, 0x61, 0x06, 0x64, 0x06, 0x11, 0x04, 0x65, 0x02, 0x55, 0x05, 0x77, 0x07};
constexpr std::array<uint8_t, 8> DefaultPalette4 = {0x00, 0x00, 0x11, 0x04, 0x11, 0x06, 0x33, 0x07};

// A count of 4 gives the 4-entry table, and any other count the 16-entry one. Entries are two
// bytes each, read as LoadPaletteEntries reads them.
TCvByteView DefaultPalette(int32_t ACount) {
  if (ACount == 4) return TCvByteView(DefaultPalette4.data(), int64_t(DefaultPalette4.size()));
  return TCvByteView(DefaultPalette16.data(), int64_t(DefaultPalette16.size()));
}

// The program a palette file runs to set the 16 colours that follow it.
constexpr std::array<uint8_t, 34> PaletteProgram = {0x06, 0x10, 0x16, 0x00, 0x21, 0x22, 0xC0, 0x7E, 0xCB,
                                                    0x27, 0xCB, 0x27, 0xCB, 0x27, 0xCB, 0x27, 0x4F, 0x23,
                                                    0x5E, 0x23, 0x7E, 0x81, 0xDD, 0x21, 0x4D, 0x01, 0xCD,
                                                    0x5F, 0x01, 0x14, 0x23, 0x10, 0xE6, 0xC9};
// A BSAVE palette file is exactly 89 bytes, and its colour levels start at offset 41.
constexpr int64_t PaletteProgramSize = 89;
constexpr int64_t PaletteProgramColors = 41;
// A palette block holds 16 two-byte entries; only a file of exactly 8 blocks offers its valid,
// distinct blocks as variants.
constexpr int32_t PaletteBlockSize = 32;
constexpr int32_t PaletteBlockCount = 8;

// The fixed sprite colours of Screen 8 as 3-bit levels red, green, blue.
constexpr std::array<std::array<uint8_t, 3>, 16> Screen8SpriteLevels = {{{0, 0, 0},
                                                                         {0, 0, 2},
                                                                         {3, 0, 0},
                                                                         {3, 0, 2},
                                                                         {0, 3, 0},
                                                                         {0, 3, 2},
                                                                         {3, 3, 0},
                                                                         {3, 3, 2},
                                                                         {7, 4, 2},
                                                                         {0, 0, 7},
                                                                         {7, 0, 0},
                                                                         {7, 0, 7},
                                                                         {0, 7, 0},
                                                                         {0, 7, 7},
                                                                         {7, 7, 0},
                                                                         {7, 7, 7}}};

// Packs a colour as 0xRRGGBB, the pixel value that the 24-bit bitmaps take here.
int32_t PackRGB(const TCvStdRGBColor& AColor) { return (AColor.R << 16) | (AColor.G << 8) | AColor.B; }

bool OneOf(const std::string& AValue, std::initializer_list<const char*> AList) {
  return std::any_of(AList.begin(), AList.end(), [&](const char* AItem) { return AValue == AItem; });
}

}  // namespace

// ---------------------------------------------------------------------------
// TCvBaseMSXEngine

TCvBaseMSXEngine::TCvBaseMSXEngine(TCvLoadSource& ASource) : TCvSourceEngine(ASource) {
  FPlatformName = "MSX";
}

bool TCvBaseMSXEngine::IsValidPalette(const TCvByteView& AEntries, int32_t ACount) {
  // Needs 2 x ACount bytes, with every level within 0 to 7, meaning bits 3 and 7 of the red-blue
  // byte clear and green below 8. At least one byte must be non-zero, so a zero-filled area is not
  // taken for a palette.
  if (ACount <= 0 || !AEntries.Has(0, 2 * int64_t(ACount))) return false;
  bool anyLevel = false;
  for (int32_t i = 0; i < ACount; ++i) {
    const uint8_t rb = AEntries.Byte(2 * i), g = AEntries.Byte(2 * i + 1);
    if ((rb & 0x88) != 0 || g >= 8) return false;
    if (rb != 0 || g != 0) anyLevel = true;
  }
  return anyLevel;
}

TCvStdRGBColor TCvBaseMSXEngine::GetLevelColor(int32_t R, int32_t G, int32_t B) const {
  // Levels are masked to 3 bits; for ptMSX9958 they go through V9958Levels as 5-bit levels,
  // otherwise they are used as 3-bit ones.
  if (FPaletteType == TCvPaletteType::ptMSX9958)
    return {LevelByte(5, V9958Levels[size_t(R & 7)]), LevelByte(5, V9958Levels[size_t(G & 7)]),
            LevelByte(5, V9958Levels[size_t(B & 7)])};
  return {LevelByte(3, R & 7), LevelByte(3, G & 7), LevelByte(3, B & 7)};
}

void TCvBaseMSXEngine::LoadPaletteEntries(TCvPalette256& APalette, const TCvByteView& AEntries,
                                          int32_t ACount) const {
  APalette.BeginUpdate();
  APalette.Clear();
  for (int32_t i = 0; i < ACount; ++i) {
    const uint8_t rb = AEntries.Byte(2 * i), g = AEntries.Byte(2 * i + 1);
    // Red comes from bits 4 to 6 and blue from bits 0 to 2 of the first byte, green from the
    // second byte.
    APalette.AddStdRGB(GetLevelColor((rb >> 4) & 7, g & 7, rb & 7));
  }
  APalette.EndUpdate();
}

void TCvBaseMSXEngine::SetMSX2PaletteTypes() {
  FPaletteType = TCvPaletteType::ptMSX9938;
  AddPaletteType(TCvPaletteType::ptMSX9938);
  AddPaletteType(TCvPaletteType::ptMSX9958);
}

std::string TCvBaseMSXEngine::Stem() const {
  const std::string& name = Source().Name();
  // Everything before the last dot: "pic.sc5" gives "pic", and a name without a dot is kept whole.
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string TCvBaseMSXEngine::CompanionName(const std::string& AExtension) const { return Stem() + AExtension; }

void TCvBaseMSXEngine::LoadPaletteVariants(const std::string& AExtension, int32_t ACount) {
  const TCvLoadSourceRec* file = Source().FindCompanion(CompanionName(AExtension));
  // A file shorter than one block, or whose first ACount entries are not a valid palette, is
  // ignored.
  if (!file || file->Size < PaletteBlockSize) return;
  const TCvByteView data = file->View();
  if (!IsValidPalette(data, ACount)) return;
  // Any valid file becomes the palette source, but only a file of exactly eight blocks also gets
  // variants; any other size uses block 0.
  FPaletteFileData = data;
  if (data.Size() != PaletteBlockSize * PaletteBlockCount) return;
  const int64_t entryBytes = 2 * int64_t(ACount);
  for (int32_t block = 0; block < PaletteBlockCount; ++block) {
    const TCvByteView entries = data.Sub(int64_t(block) * PaletteBlockSize, PaletteBlockSize);
    if (!IsValidPalette(entries, ACount)) continue;
    bool repeated = false;
    // A block equal to an earlier block in its first ACount entries is not offered twice. Names
    // count blocks from 1, so the list may read "Variant 1", "Variant 3", with FVariantBlocks
    // holding 0 and 2.
    for (int32_t earlier = 0; earlier < block && !repeated; ++earlier)
      repeated = std::memcmp(entries.Data(), data.Ptr(int64_t(earlier) * PaletteBlockSize, entryBytes),
                             size_t(entryBytes)) == 0;
    if (repeated) continue;
    if (!FPaletteVariants) FPaletteVariants = std::make_shared<TCvPaletteVariantList>();
    FPaletteVariants->push_back("Variant " + std::to_string(block + 1));
    FVariantBlocks.push_back(block);
  }
}

void TCvBaseMSXEngine::LoadVariantPalette(int32_t ACount) {
  // Without a palette file, the default MSX2 palette is used.
  if (FPaletteFileData.Empty()) {
    LoadMainPalette(DefaultPalette(ACount), ACount);
    return;
  }
  int32_t block = 0;
  // With no chosen variant, block 0 is used. A chosen name must be in the list, because
  // FVariantBlocks runs parallel to it.
  if (!FPaletteVariant.empty()) {
    if (!FPaletteVariants) RaiseInternalError();
    const auto found = std::find(FPaletteVariants->begin(), FPaletteVariants->end(), FPaletteVariant);
    if (found == FPaletteVariants->end()) RaiseInternalError();
    block = FVariantBlocks[size_t(found - FPaletteVariants->begin())];
  }
  LoadMainPalette(FPaletteFileData.Sub(int64_t(block) * PaletteBlockSize, PaletteBlockSize), ACount);
}

void TCvBaseMSXEngine::SelectPaletteVariant(int32_t AIndex, TCvPalette256* APalette) {
  // AIndex counts the offered variants, not blocks; FVariantBlocks maps it to its block.
  if (!APalette || AIndex < 0 || size_t(AIndex) >= FVariantBlocks.size()) RaiseInternalError();
  LoadPaletteEntries(*APalette, FPaletteFileData.Sub(int64_t(FVariantBlocks[size_t(AIndex)]) * PaletteBlockSize,
                                                     PaletteBlockSize),
                     GetPaletteEntryCount());
}

// ---------------------------------------------------------------------------
// TCvSCEngine

TCvSCEngine::TCvSCEngine(TCvLoadSource& ASource) : TCvBaseMSXEngine(ASource) {
  // Every offset the engines use counts from the first byte after the BSAVE header.
  FScreen = Source().Bytes().From(BSaveHeaderSize);
  FScreenSize = FScreen.Size();
}

TCvDetectResult TCvSCEngine::DetectDump(TCvLoadSource& ASource, std::initializer_list<const char*> AExtensions,
                                        std::initializer_list<int64_t> ASizes, int64_t AMinScreenSize) {
  const TCvByteView data = ASource.Bytes();
  const int64_t size = data.Size();
  const bool exact = std::find(ASizes.begin(), ASizes.end(), size) != ASizes.end();
  // With one of its extensions, a dump needs the minimum screen size after the header and a BSAVE
  // marker, and an exact size only adds ExactSize. Without one, the size must be exact and
  // IsBSaveHeader must hold.
  if (OneOf(ASource.Extension(), AExtensions)) {
    if (size - BSaveHeaderSize < AMinScreenSize || !IsBSaveMarker(data)) return {};
    TCvDetectResult result = TCvDetectFlag::Content | TCvDetectFlag::Extension;
    if (exact) result |= TCvDetectFlag::ExactSize;
    return result;
  }
  if (exact && IsBSaveHeader(data, size, 0, 0)) return TCvDetectFlag::Content | TCvDetectFlag::ExactSize;
  return {};
}

bool TCvSCEngine::FindSecondPage(const std::string& AExtension, int64_t AMinSize) {
  const TCvLoadSourceRec* file = Source().FindCompanion(CompanionName(AExtension));
  // The companion shares the stem: "pic.sc5" with ".s15" looks for "pic.s15". It must have at
  // least AMinSize bytes and a BSAVE marker.
  if (!file || file->Size < AMinSize || file->Size < BSaveHeaderSize || !IsBSaveMarker(file->View())) return false;
  FSecondPage = file->View().From(BSaveHeaderSize);
  return true;
}

bool TCvSCEngine::FindSecondPageByName(int64_t AExactSize) {
  const std::string stem = Stem();
  // Only a stem ending in "0" has a partner: "pic0.s05" looks for "pic1.s05", which must have
  // exactly AExactSize bytes and a BSAVE header.
  if (stem.empty() || stem.back() != '0') return false;
  const std::string name = stem.substr(0, stem.size() - 1) + "1" + Source().Name().substr(stem.size());
  const TCvLoadSourceRec* file = Source().FindCompanion(name);
  if (!file || file->Size != AExactSize || !IsBSaveHeader(file->View(), file->Size, 0, 0)) return false;
  FSecondPage = file->View().From(BSaveHeaderSize);
  return true;
}

bool TCvSCEngine::FindBSavePalette() {
  const TCvLoadSourceRec* file = Source().FindCompanion(CompanionName(".pal"));
  // Without "stem.pal", an interlaced dump looks for the palette named without the trailing "0",
  // so "pic0.s05" gives "pic.pal". This needs the second page to be found first.
  if (!file && HasSecondPage()) {
    const std::string stem = Stem();
    if (!stem.empty() && stem.back() == '0') file = Source().FindCompanion(stem.substr(0, stem.size() - 1) + ".pal");
  }
  // The file must be exactly 89 bytes, pass IsBSaveHeader with 0xC000, 0xC000, and carry
  // PaletteProgram right after the header.
  if (!file || file->Size != PaletteProgramSize) return false;
  const TCvByteView data = file->View();
  if (!IsBSaveHeader(data, PaletteProgramSize, 0xC000, 0xC000) ||
      !data.Matches(BSaveHeaderSize, PaletteProgram.data(), int64_t(PaletteProgram.size())))
    return false;
  // 48 bytes: 16 colours of red, green and blue levels, each within 0 to 7.
  const TCvByteView colors = data.Sub(PaletteProgramColors, 48);
  for (int64_t i = 0; i < colors.Size(); ++i)
    if (colors.Byte(i) > 7) return false;
  FBSavePalette = colors;
  return true;
}

bool TCvSCEngine::IsValidPaletteAt(int64_t AOffset, int32_t ACount) const {
  // The whole palette must lie inside the dump.
  if (FScreenSize < AOffset + 2 * int64_t(ACount)) return false;
  return IsValidPalette(FScreen.From(AOffset), ACount);
}

void TCvSCEngine::LoadScreenPalette(int64_t AOffset, bool AIsMSX2, int32_t ACount) {
  // Sources in order: the palette file, the BSAVE palette program, a valid palette stored in the
  // dump at AOffset, the TMS9918 palette for non-MSX2 screens, and last the MSX2 default.
  if (HasPaletteFile()) {
    LoadVariantPalette(ACount);
  } else if (HasBSavePalette()) {
    FPalette->BeginUpdate();
    FPalette->Clear();
    for (int32_t i = 0; i < ACount; ++i)
      FPalette->AddStdRGB(GetLevelColor(FBSavePalette.Byte(3 * i) & 7, FBSavePalette.Byte(3 * i + 1) & 7,
                                        FBSavePalette.Byte(3 * i + 2) & 7));
    FPalette->EndUpdate();
  } else if (IsValidPaletteAt(AOffset, ACount)) {
    LoadMainPalette(FScreen.From(AOffset), ACount);
  } else if (!AIsMSX2) {
    LoadTMS9918Palette(*FPalette);
  } else {
    LoadMainPalette(DefaultPalette(ACount), ACount);
  }
}

template <class TRow>
void TCvSCEngine::ForEachRow(int32_t ARows, int64_t ABytesPerRow, TRow ARow) const {
  const bool interlaced = HasSecondPage();
  for (int32_t i = 0; i < ARows; ++i) {
    ARow(interlaced ? 2 * i : i, FScreen.Sub(i * ABytesPerRow, ABytesPerRow));
    if (interlaced) ARow(2 * i + 1, FSecondPage.Sub(i * ABytesPerRow, ABytesPerRow));
  }
}

void TCvSCEngine::SetTexts(const std::string& APlatform, const std::string& AScreen, int32_t AWidth,
                           int32_t AHeight, int32_t ABits, int32_t AAspect, int32_t AInterlacedAspect) {
  const bool interlaced = HasSecondPage();
  FPlatformName = APlatform;
  FSuffix = " " + AScreen + (interlaced ? " interlaced" : "") + " image";
  FWidth = AWidth;
  // Height doubles for interlaced dumps, to hold the rows of both pages.
  FHeight = interlaced ? 2 * AHeight : AHeight;
  FBits = ABits;
  // The aspect arguments are TCvPixelAspect values passed as integers.
  FDefaultPixelAspect = TCvPixelAspect(interlaced ? AInterlacedAspect : AAspect);
  FPixelAspects.set(size_t(FDefaultPixelAspect));
}

void TCvSCEngine::DrawSprites(TCvBitmap& ABitmap, int32_t AKind, int32_t AAttributeTable,
                              int32_t APatternTable) const {
  // AKind is the screen number. Kinds 4 and up use the second sprite mode, with per-line colours
  // and 8 sprites a line instead of 4.
  const bool mode2 = AKind >= 4;
  // A sprite Y of this value ends the scan of the attribute table.
  const int32_t endMarker = mode2 ? 216 : 208;
  const TCvByteView& vram = FScreen;
  std::array<int32_t, 16> colors{};
  // Screen 8 uses fixed sprite colours, and screens 10 and up take the first 16 palette colours,
  // with 0 past the palette's end. The other kinds leave colors unused and write indexes.
  if (AKind == 8) {
    for (size_t i = 0; i < colors.size(); ++i)
      colors[i] = PackRGB(TCvStdRGBColor{LevelByte(3, Screen8SpriteLevels[i][0]), LevelByte(3, Screen8SpriteLevels[i][1]),
                                         LevelByte(3, Screen8SpriteLevels[i][2])});
  } else if (AKind >= 10) {
    for (int32_t i = 0; i < 16; ++i) colors[size_t(i)] = i < FPalette->Count() ? PackRGB(FPalette->GetStdRGB(i)) : 0;
  }
  // What decides whether a sprite is on a row (the end marker, its lines,
  // the per-line limit) is the same for every pixel of the row.
  struct TLineSprite {
    int32_t X;
    int32_t Color;
    uint8_t Left, Right;  // pattern bytes of the line's halves
  };
  for (int32_t y = 0; y < ABitmap.Height(); ++y) {
    std::array<TLineSprite, 8> sprites{};
    int32_t count = 0;
    int32_t limit = mode2 ? 8 : 4;
    // Each of the 32 attribute entries is 4 bytes: Y, X, pattern number and colour.
    for (int32_t k = 0; k < 32; ++k) {
      const int64_t entry = AAttributeTable + 4 * int64_t(k);
      const int32_t spriteY = vram.Byte(entry);
      if (spriteY == endMarker) break;
      const int32_t line = (y - spriteY - 1) & 255;
      if (line > 15) continue;
      // The first sprite past the per-line limit ends the scan, so no later sprite is drawn on
      // that line.
      if (--limit < 0) break;
      // In mode 2 the colour comes per line from a table 512 bytes before the attributes, 16 bytes
      // for each sprite.
      const int32_t c = mode2 ? vram.Byte(AAttributeTable - 512 + 16 * int64_t(k) + line) : vram.Byte(entry + 3);
      // Sprites are 16 x 16: the pattern number's low two bits are dropped, and the right half's
      // bytes lie 16 bytes after the left half's.
      const int64_t pattern = APatternTable + 8 * int64_t(vram.Byte(entry + 2) & 0xFC) + line;
      // Colour bit 7 moves the sprite 32 pixels left.
      sprites[size_t(count++)] = {vram.Byte(entry + 1) - 32 * (c >> 7), c, vram.Byte(pattern),
                                  vram.Byte(pattern + 16)};
    }
    if (count == 0) continue;
    for (int32_t x = 0; x < 256; ++x) {
      int32_t a = 0;
      bool started = false;
      for (int32_t i = 0; i < count; ++i) {
        const TLineSprite& sprite = sprites[size_t(i)];
        const int32_t c = sprite.Color;
        // A sprite with colour bit 6 clear, or any sprite in mode 1, starts a new group, and it
        // ends the search if the pixel is already set. In mode 2, a sprite with bit 6 set ORs its
        // colour into the group before it, and is skipped while no group has started.
        if (!mode2 || (c & 0x40) == 0) {
          if (a != 0) break;
          started = true;
        } else if (!started) {
          continue;
        }
        const int32_t d = x - sprite.X;
        if (d < 0 || d >= 16) continue;
        const uint8_t bits = d < 8 ? sprite.Left : sprite.Right;
        if ((bits >> (7 - (d & 7))) & 1) {
          a |= c;
          // In mode 2 this mark lets a colour-0 pixel count as set and end the search; in mode 1,
          // colour 0 leaves the pixel untouched.
          if (mode2) a |= 0x10;
        }
      }
      if (a == 0) continue;
      // Screen 6 splits the colour over two 2-bit pixels and screen 7 doubles it, both on 512-wide
      // bitmaps. Screens 8, 10 and 12 write packed RGB into 24-bit bitmaps, and the rest write the
      // index.
      switch (AKind) {
        case 6:
          ABitmap.SetPixel(2 * x, y, (a >> 2) & 3);
          ABitmap.SetPixel(2 * x + 1, y, a & 3);
          break;
        case 7:
          ABitmap.SetPixel(2 * x, y, a & 15);
          ABitmap.SetPixel(2 * x + 1, y, a & 15);
          break;
        case 8:
        case 10:
        case 12: ABitmap.SetPixel(x, y, colors[size_t(a & 15)]); break;
        default: ABitmap.SetPixel(x, y, a & 15); break;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Screens 2 and 4

void TCvBaseSC24Engine::SetUpScreen(const char* AFirstExtension, const char* APaletteExtension, const char* AScreen,
                                    int64_t APaletteOffset, bool AAlwaysMSX2) {
  // The pattern, name and colour tables read below need 0x3800 bytes.
  if (FScreenSize < 0x3800) RaiseTruncatedData();
  // Opened with the palette extension, the dump looks for its BSAVE palette program.
  const bool paletteSide = Opened() == APaletteExtension;
  FDefaultExtension = paletteSide ? APaletteExtension : AFirstExtension;
  if (paletteSide) FindBSavePalette();
  // Sprites are drawn only for dumps opened with the first extension and holding more than 0x3FFF
  // bytes.
  FShowSprites = Opened() == AFirstExtension && FScreenSize > 0x3FFF;
  // A dump counts as MSX2 when forced, when it is exactly 0x4000 bytes, when it carries a valid
  // palette at APaletteOffset, or when it has a palette program.
  FIsMSX2 = AAlwaysMSX2 || FScreenSize == 0x4000 || IsValidPaletteAt(APaletteOffset, 16) || HasBSavePalette();
  if (FIsMSX2) SetMSX2PaletteTypes();
  // SetMSX2PaletteTypes already chooses ptMSX9938; this line sets it for the other dumps too.
  FPaletteType = TCvPaletteType::ptMSX9938;
  SetTexts(FIsMSX2 ? "MSX2" : "MSX", AScreen, 256, 192, 4, 34, 34);
}

std::unique_ptr<TCvBitmap> TCvBaseSC24Engine::Load() {
  LoadScreenPalette(0x1B80, FIsMSX2, 16);
  auto bitmap = std::make_unique<TCvBitmap4>(256, 192, FPalette.get());
  for (int32_t r = 0; r < 24; ++r)
    for (int32_t c = 0; c < 32; ++c) {
      // The screen is three thirds of 8 rows, each third with its own 256 patterns. Row 9, column
      // 3 reads its name at 0x1800 + 291 and uses cell 256 + that name.
      const int64_t cell = 256 * int64_t(r / 8) + FScreen.Byte(0x1800 + 32 * r + c);
      for (int32_t k = 0; k < 8; ++k) {
        // On each pattern line, set bits take the colour byte's high nibble and clear bits its low
        // nibble.
        const uint8_t pattern = FScreen.Byte(8 * cell + k), color = FScreen.Byte(0x2000 + 8 * cell + k);
        for (int32_t bit = 0; bit < 8; ++bit)
          bitmap->SetPixel(8 * c + bit, 8 * r + k, (pattern >> (7 - bit)) & 1 ? color >> 4 : color & 15);
      }
    }
  if (FShowSprites) {
    // Screen 4 uses the second sprite mode with its attribute table at 0x1E00, and screen 2 the
    // first mode with it at 0x1B00.
    if (FSpriteMode2)
      DrawSprites(*bitmap, 4, 0x1E00, 0x3800);
    else
      DrawSprites(*bitmap, 2, 0x1B00, 0x3800);
  }
  return bitmap;
}

TCvSC2Engine::TCvSC2Engine(TCvLoadSource& ASource) : TCvBaseSC24Engine(ASource) {
  SetUpScreen(".sc2", ".s02", "screen 2", 0x1B80, false);
}

TCvDetectResult TCvSC2Engine::Detect(TCvLoadSource& ASource) {
  return DetectDump(ASource, {".sc2", ".s02", ".sr2", ".grp"}, {14343, 16391}, 0x3800);
}

TCvSC4Engine::TCvSC4Engine(TCvLoadSource& ASource) : TCvBaseSC24Engine(ASource) {
  FSpriteMode2 = true;
  SetUpScreen(".sc4", ".s04", "screen 4", 0x1B80, true);
}

TCvDetectResult TCvSC4Engine::Detect(TCvLoadSource& ASource) {
  return DetectDump(ASource, {".sc4", ".sr4"}, {14343, 16391}, 0x3800);
}

// ---------------------------------------------------------------------------
// Screen 3

TCvSC3Engine::TCvSC3Engine(TCvLoadSource& ASource) : TCvSCEngine(ASource) {
  // Screen 3 is 64 x 48 blocks, two 4-bit blocks to a byte.
  if (FScreenSize < 1536) RaiseTruncatedData();
  const bool paletteSide = Opened() == ".s03";
  FDefaultExtension = paletteSide ? ".s03" : ".sc3";
  if (paletteSide) FindBSavePalette();
  FIsMSX2 = IsValidPaletteAt(0x2020, 16) || HasBSavePalette();
  if (FIsMSX2) SetMSX2PaletteTypes();
  FPaletteType = TCvPaletteType::ptMSX9938;
  SetTexts(FIsMSX2 ? "MSX2" : "MSX", "screen 3", 64, 48, 4, 34, 34);
}

TCvDetectResult TCvSC3Engine::Detect(TCvLoadSource& ASource) {
  return DetectDump(ASource, {".sc3", ".s03", ".sr3"}, {1543, 16391}, 1536);
}

std::unique_ptr<TCvBitmap> TCvSC3Engine::Load() {
  LoadScreenPalette(0x2020, FIsMSX2, 16);
  auto bitmap = std::make_unique<TCvBitmap4>(64, 48, FPalette.get());
  for (int32_t y = 0; y < 48; ++y)
    for (int32_t c = 0; c < 32; ++c) {
      // Block lines interleave by 8: y 10, column 5 reads byte 256 + 40 + 2 = 298.
      const uint8_t b = FScreen.Byte(256 * int64_t(y / 8) + 8 * c + y % 8);
      bitmap->SetPixel(2 * c, y, b >> 4);
      bitmap->SetPixel(2 * c + 1, y, b & 15);
    }
  return bitmap;
}

// ---------------------------------------------------------------------------
// Screens 5, 6 and 7

void TCvSC567Engine::FindCompanions(int32_t AScreen, const std::string& APage, int64_t APageSize,
                                    const std::string& APaletteFile) {
  const std::string n = std::to_string(AScreen);
  const std::string& opened = Opened();
  // ".scN" looks for a second page by the page extension. ".s0N" looks for one by name and then
  // for the palette program, in that order because FindBSavePalette's fallback needs the second
  // page. ".srN" loads the palette variants, and any other extension defaults to ".scN".
  if (opened == ".sc" + n) {
    FDefaultExtension = opened;
    FindSecondPage(APage, APageSize);
  } else if (opened == ".s0" + n) {
    FDefaultExtension = opened;
    FindSecondPageByName(APageSize);
    FindBSavePalette();
  } else if (opened == ".sr" + n) {
    FDefaultExtension = opened;
    LoadPaletteVariants(APaletteFile, GetPaletteEntryCount());
  } else {
    FDefaultExtension = ".sc" + n;
  }
  SetMSX2PaletteTypes();
}

TCvSC5Engine::TCvSC5Engine(TCvLoadSource& ASource) : TCvSC567Engine(ASource) {
  if (FScreenSize < 0x6A00) RaiseTruncatedData();
  FindCompanions(5, ".s15", 27143, ".pl5");
  // Sprites are drawn only for ".sc5" dumps of more than 0x7FFF bytes.
  FShowSprites = Opened() == ".sc5" && FScreenSize > 0x7FFF;
  SetTexts("MSX2", "screen 5", 256, 212, 4, 34, 53);
}

TCvDetectResult TCvSC5Engine::Detect(TCvLoadSource& ASource) {
  return DetectDump(ASource, {".sc5", ".s05", ".sr5", ".ge5"}, {27143, 30375, 30471, 32775}, 0x6A00);
}

std::unique_ptr<TCvBitmap> TCvSC5Engine::Load() {
  LoadScreenPalette(0x7680, true, 16);
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  // 128 bytes a row, each holding two 4-bit pixels, the high nibble on the left.
  ForEachRow(212, 128, [&](int32_t ARow, const TCvByteView& ABytes) {
    for (int32_t i = 0; i < 128; ++i) {
      bitmap->SetPixel(2 * i, ARow, ABytes.Byte(i) >> 4);
      bitmap->SetPixel(2 * i + 1, ARow, ABytes.Byte(i) & 15);
    }
  });
  // Mode 2 sprites, with the attribute table at 0x7600 (so colours at 0x7400) and the patterns at
  // 0x7800.
  if (FShowSprites) DrawSprites(*bitmap, 5, 0x7600, 0x7800);
  return bitmap;
}

TCvSC6Engine::TCvSC6Engine(TCvLoadSource& ASource) : TCvSC567Engine(ASource) {
  if (FScreenSize < 0x6A00) RaiseTruncatedData();
  FindCompanions(6, ".s16", 27143, ".pl6");
  FShowSprites = Opened() == ".sc6" && FScreenSize > 0x7FFF;
  SetTexts("MSX2", "screen 6", 512, 212, 2, 13, 34);
}

TCvDetectResult TCvSC6Engine::Detect(TCvLoadSource& ASource) {
  return DetectDump(ASource, {".sc6", ".s06", ".sr6"}, {27143, 30351, 30375, 32775}, 0x6A00);
}

std::unique_ptr<TCvBitmap> TCvSC6Engine::Load() {
  // Screen 6 has a 4-colour palette.
  LoadScreenPalette(0x7680, true, 4);
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  ForEachRow(212, 128, [&](int32_t ARow, const TCvByteView& ABytes) {
    // Four 2-bit pixels a byte, most significant first, so 128 bytes give 512 pixels.
    for (int32_t i = 0; i < 128; ++i)
      for (int32_t k = 0; k < 4; ++k) bitmap->SetPixel(4 * i + k, ARow, (ABytes.Byte(i) >> (6 - 2 * k)) & 3);
  });
  if (FShowSprites) DrawSprites(*bitmap, 6, 0x7600, 0x7800);
  return bitmap;
}

TCvSC7Engine::TCvSC7Engine(TCvLoadSource& ASource) : TCvSC567Engine(ASource) {
  if (FScreenSize < 0xD400) RaiseTruncatedData();
  FindCompanions(7, ".s17", 54279, ".pl7");
  FShowSprites = Opened() == ".sc7" && FScreenSize > 64127;
  SetTexts("MSX2", "screen 7", 512, 212, 4, 13, 34);
}

TCvDetectResult TCvSC7Engine::Detect(TCvLoadSource& ASource) {
  return DetectDump(ASource, {".sc7", ".s07", ".sr7", ".ge7"}, {54279, 64167}, 0xD400);
}

std::unique_ptr<TCvBitmap> TCvSC7Engine::Load() {
  LoadScreenPalette(0xFA80, true, 16);
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  // 256 bytes a row of two 4-bit pixels, 512 wide.
  ForEachRow(212, 256, [&](int32_t ARow, const TCvByteView& ABytes) {
    for (int32_t i = 0; i < 256; ++i) {
      bitmap->SetPixel(2 * i, ARow, ABytes.Byte(i) >> 4);
      bitmap->SetPixel(2 * i + 1, ARow, ABytes.Byte(i) & 15);
    }
  });
  if (FShowSprites) DrawSprites(*bitmap, 7, 0xFA00, 0xF000);
  return bitmap;
}

// ---------------------------------------------------------------------------
// Screen 8

TCvSC8Engine::TCvSC8Engine(TCvLoadSource& ASource) : TCvSCEngine(ASource) {
  if (FScreenSize < 0xD400) RaiseTruncatedData();
  const std::string& opened = Opened();
  if (opened == ".sc8") {
    FDefaultExtension = opened;
    FindSecondPage(".s18", 54279);
  } else if (opened == ".s08") {
    FDefaultExtension = opened;
    FindSecondPageByName(54279);
  } else {
    FDefaultExtension = ".sc8";
  }
  SetMSX2PaletteTypes();
  // Sprites are drawn only for ".sc8" dumps of more than 64127 bytes.
  FShowSprites = opened == ".sc8" && FScreenSize > 64127;
  SetTexts("MSX2", "screen 8", 256, 212, 8, 34, 53);
}

TCvDetectResult TCvSC8Engine::Detect(TCvLoadSource& ASource) {
  return DetectDump(ASource, {".sc8", ".s08", ".sr8", ".ge8", ".pic"}, {54279, 64135}, 0xD400);
}

std::unique_ptr<TCvBitmap> TCvSC8Engine::Load() {
  LoadMSX2Screen8Palette(*FPalette, FPaletteType == TCvPaletteType::ptMSX9958);
  // Without sprites, the 8-bit bitmap holds the bytes as palette indexes.
  if (!FShowSprites) {
    auto bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
    ForEachRow(212, 256, [&](int32_t ARow, const TCvByteView& ABytes) {
      for (int32_t x = 0; x < 256; ++x) bitmap->SetPixel(x, ARow, ABytes.Byte(x));
    });
    return bitmap;
  }
  // Sprite colours are not entries of the screen 8 palette, so with sprites the picture goes to
  // 24-bit colour, each byte mapped through this table first.
  std::array<int32_t, 256> colors{};
  for (int32_t i = 0; i < 256; ++i) colors[size_t(i)] = PackRGB(FPalette->GetStdRGB(i));
  auto bitmap = std::make_unique<TCvBitmap24>(FWidth, FHeight);
  ForEachRow(212, 256, [&](int32_t ARow, const TCvByteView& ABytes) {
    for (int32_t x = 0; x < 256; ++x) bitmap->SetPixel(x, ARow, colors[ABytes.Byte(x)]);
  });
  DrawSprites(*bitmap, 8, 0xFA00, 0xF000);
  return bitmap;
}

// ---------------------------------------------------------------------------
// Screens 10/11 and 12

TCvSCAEngine::TCvSCAEngine(TCvLoadSource& ASource) : TCvSCEngine(ASource) {
  if (FScreenSize < 64160) RaiseTruncatedData();
  FDefaultExtension = ".sca";
  if (Opened() == ".sca") FindSecondPage(".s1a", 54279);
  FPaletteType = TCvPaletteType::ptMSX9958;
  FShowSprites = Opened() == ".sca" && FScreenSize > 64127;
  SetTexts("MSX2+", "screen 10/11", 256, 212, 14, 34, 53);
}

TCvDetectResult TCvSCAEngine::Detect(TCvLoadSource& ASource) {
  return DetectDump(ASource, {".sca"}, {64167}, 64160);
}

std::unique_ptr<TCvBitmap> TCvSCAEngine::Load() {
  // The palette is read both for the YAE pixels, which DecodeYJKYAEBitmap takes it for, and for
  // the sprites.
  LoadScreenPalette(0xFA80, true, 16);
  auto bitmap = std::make_unique<TCvBitmap24>(FWidth, FHeight);
  ForEachRow(212, 256, [&](int32_t ARow, const TCvByteView& ABytes) {
    // DecodeYJKYAEBitmap moves cursor and count through the row's 256 bytes, 64 blocks of four
    // bytes.
    TCvByteView cursor = ABytes;
    int32_t count = 256;
    for (int32_t block = 0; block < 64; ++block)
      DecodeYJKYAEBitmap(*bitmap, block, ARow, cursor, count, FPalette.get());
  });
  if (FShowSprites) DrawSprites(*bitmap, 10, 0xFA00, 0xF000);
  return bitmap;
}

TCvSCCEngine::TCvSCCEngine(TCvLoadSource& ASource) : TCvSCEngine(ASource) {
  if (FScreenSize < 0xC000) RaiseTruncatedData();
  FDefaultExtension = ".scc";
  if (Opened() == ".scc") FindSecondPage(".s1c", 54279);
  FPaletteType = TCvPaletteType::ptMSX9958;
  FShowSprites = Opened() == ".scc" && FScreenSize > 64127;
  // Height is the number of full 256-byte rows the dump holds, up to 212: 0xC000 bytes give 192.
  SetTexts("MSX2+", "screen 12", 256, int32_t(std::min<int64_t>(FScreenSize / 256, 212)), 15, 34, 53);
}

TCvDetectResult TCvSCCEngine::Detect(TCvLoadSource& ASource) {
  return DetectDump(ASource, {".scc", ".srs", ".yjk", ".s12"}, {49159, 54279, 64167}, 0xC000);
}

std::unique_ptr<TCvBitmap> TCvSCCEngine::Load() {
  // Plain YJK needs no palette, so it is read only for the sprites.
  if (FShowSprites)
    LoadScreenPalette(0xFA80, true, 16);
  else
    FPalette->Clear();
  auto bitmap = std::make_unique<TCvBitmap24>(FWidth, FHeight);
  // FHeight was doubled for interlace, so each page holds half of it.
  const int32_t rows = HasSecondPage() ? FHeight / 2 : FHeight;
  ForEachRow(rows, 256, [&](int32_t ARow, const TCvByteView& ABytes) {
    TCvByteView cursor = ABytes;
    int32_t count = 256;
    for (int32_t block = 0; block < 64; ++block) DecodeYJKBitmap(*bitmap, block, ARow, cursor, count);
  });
  if (FShowSprites) DrawSprites(*bitmap, 12, 0xFA00, 0xF000);
  return bitmap;
}

}  // namespace CvOpenPlatformMSX

// Registers each engine under its class name, including the G9B reader.
void RegisterMSXSourceEngines() {
  using namespace CvOpenPlatformMSX;
  RegisterSourceEngine(SourceEngineClass<TCvSC2Engine>("TCvSC2Engine"));
  RegisterSourceEngine(SourceEngineClass<TCvSC3Engine>("TCvSC3Engine"));
  RegisterSourceEngine(SourceEngineClass<TCvSC4Engine>("TCvSC4Engine"));
  RegisterSourceEngine(SourceEngineClass<TCvSC5Engine>("TCvSC5Engine"));
  RegisterSourceEngine(SourceEngineClass<TCvSR5Engine>("TCvSR5Engine"));
  RegisterSourceEngine(SourceEngineClass<TCvGL5Engine>("TCvGL5Engine"));
  RegisterSourceEngine(SourceEngineClass<TCvCMPEngine>("TCvCMPEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvSC6Engine>("TCvSC6Engine"));
  RegisterSourceEngine(SourceEngineClass<TCvGL6Engine>("TCvGL6Engine"));
  RegisterSourceEngine(SourceEngineClass<TCvSTPEngine>("TCvSTPEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvPCTEngine>("TCvPCTEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvSC7Engine>("TCvSC7Engine"));
  RegisterSourceEngine(SourceEngineClass<TCvSR7Engine>("TCvSR7Engine"));
  RegisterSourceEngine(SourceEngineClass<TCvGL7Engine>("TCvGL7Engine"));
  RegisterSourceEngine(SourceEngineClass<TCvSC8Engine>("TCvSC8Engine"));
  RegisterSourceEngine(SourceEngineClass<TCvSR8Engine>("TCvSR8Engine"));
  RegisterSourceEngine(SourceEngineClass<TCvGL8Engine>("TCvGL8Engine"));
  RegisterSourceEngine(SourceEngineClass<TCvSCAEngine>("TCvSCAEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvGLAEngine>("TCvGLAEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvSCCEngine>("TCvSCCEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvGLCEngine>("TCvGLCEngine"));
  RegisterSourceEngine(SourceEngineClass<CvOpenPlatformG9B::TCvG9BEngine>("TCvG9BEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvSi2Engine>("TCvSi2Engine"));
}
