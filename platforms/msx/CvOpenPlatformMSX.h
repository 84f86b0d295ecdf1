#pragma once
// The MSX family's readers: the base they share (palette registers, the
// V9938 and V9958 colour levels, palette files beside the picture with up to
// eight variants), and the readers of BSAVE dumps of the video memory for
// Screens 2 to 8, 10/11 and 12 with their companions (interlaced second
// pages, palette files, palette programs) and their sprites; and the
// start-up that registers every MSX reader.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/sources/CvSourceEngines.h"

namespace CvOpenPlatformMSX {

// Palette entries are two bytes each: 0RRR0BBB, 00000GGG.
class TCvBaseMSXEngine : public TCvSourceEngine {
public:
  explicit TCvBaseMSXEngine(TCvLoadSource& ASource);

  void SelectPaletteVariant(int32_t AIndex, TCvPalette256* APalette) override;
  // Palette registers of the screen mode: 16, or 4 in Screen 6.
  virtual int32_t GetPaletteEntryCount() const { return 16; }

  // AEntries holds at least 2 x ACount bytes; every entry has bits 7 and 3
  // of its first byte clear and a second byte below 8, and not every level
  // is 0. ACount 0 is not valid.
  static bool IsValidPalette(const TCvByteView& AEntries, int32_t ACount);
  // Three 3-bit levels through the V9958 table when that palette type is
  // selected, the V9938 table otherwise.
  TCvStdRGBColor GetLevelColor(int32_t R, int32_t G, int32_t B) const;
  // Clears APalette and appends one colour per entry.
  void LoadPaletteEntries(TCvPalette256& APalette, const TCvByteView& AEntries, int32_t ACount) const;
  void LoadMainPalette(const TCvByteView& AEntries, int32_t ACount) { LoadPaletteEntries(*FPalette, AEntries, ACount); }
  // Selects V9938 and offers V9938 and V9958.
  void SetMSX2PaletteTypes();
  // Takes the companion with extension AExtension as palette file when its
  // first block is a valid palette; a 256-byte file gives a variant for every
  // valid block unlike all before it, named after its position.
  void LoadPaletteVariants(const std::string& AExtension, int32_t ACount);
  // The selected variant's block of the palette file (block 0 with none
  // selected), or the start-up palette without a palette file.
  void LoadVariantPalette(int32_t ACount);
  bool HasPaletteFile() const { return !FPaletteFileData.Empty(); }

protected:
  // The source's name with its extension replaced by AExtension.
  std::string CompanionName(const std::string& AExtension) const;
  // The source's name without its extension.
  std::string Stem() const;

  TCvByteView FPaletteFileData;        // the whole palette file; empty when none
  std::vector<int32_t> FVariantBlocks;  // the block of each variant, in list order
};

// A BSAVE dump of the video memory from address 0.
class TCvSCEngine : public TCvBaseMSXEngine {
public:
  explicit TCvSCEngine(TCvLoadSource& ASource);

  bool ShowSprites() const { return FShowSprites; }
  bool HasSecondPage() const { return !FSecondPage.Empty(); }
  bool HasBSavePalette() const { return !FBSavePalette.Empty(); }

  // Overlays ABitmap with the sprites of the dump as the video processor
  // shows them; AKind is the screen number (10 for 10/11), the offsets those
  // of the sprite attribute and pattern tables.
  void DrawSprites(TCvBitmap& ABitmap, int32_t AKind, int32_t AAttributeTable, int32_t APatternTable) const;

protected:
  // Detection shared by the dump readers.
  static TCvDetectResult DetectDump(TCvLoadSource& ASource, std::initializer_list<const char*> AExtensions,
                                    std::initializer_list<int64_t> ASizes, int64_t AMinScreenSize);
  // The companion with extension AExtension of at least AMinSize bytes and
  // a BSAVE marker.
  bool FindSecondPage(const std::string& AExtension, int64_t AMinSize);
  // PIC1.ext beside PIC0.ext, of exactly AExactSize bytes with a BSAVE
  // header from 0.
  bool FindSecondPageByName(int64_t AExactSize);
  // The palette program NAME.pal, or (beside PIC0 with a second page) PIC.pal.
  bool FindBSavePalette();
  bool IsValidPaletteAt(int64_t AOffset, int32_t ACount) const;
  // The main palette from the first of: the palette file, the palette
  // program, the palette stored in the dump, TMS9918 colours (not MSX2), the
  // start-up palette.
  void LoadScreenPalette(int64_t AOffset, bool AIsMSX2, int32_t ACount);
  // The extension the file was opened with, lower case.
  const std::string& Opened() const { return Source().Extension(); }
  // Rows ARows of ABytesPerRow from the dump, interleaved with the second
  // page's rows when there is one; ARow(i, view) decodes the row into
  // bitmap row i.
  template <class TRow>
  void ForEachRow(int32_t ARows, int64_t ABytesPerRow, TRow ARow) const;
  // Descriptions: " screen N", " interlaced" with a second page, " image".
  void SetTexts(const std::string& APlatform, const std::string& AScreen, int32_t AWidth, int32_t AHeight,
                int32_t ABits, int32_t AAspect, int32_t AInterlacedAspect);

  TCvByteView FScreen;
  int64_t FScreenSize = 0;
  TCvByteView FSecondPage;
  TCvByteView FBSavePalette;  // the 48 colour bytes of a palette program
  bool FShowSprites = false;
};

class TCvBaseSC24Engine : public TCvSCEngine {
public:
  using TCvSCEngine::TCvSCEngine;
  std::unique_ptr<TCvBitmap> Load() override;
  bool IsMSX2() const { return FIsMSX2; }

protected:
  // Screen 2's MSX1/MSX2 decision, texts and palette types.
  void SetUpScreen(const char* AFirstExtension, const char* APaletteExtension, const char* AScreen,
                   int64_t APaletteOffset, bool AAlwaysMSX2);
  bool FSpriteMode2 = false;
  bool FIsMSX2 = false;
};

class TCvSC2Engine : public TCvBaseSC24Engine {
public:
  explicit TCvSC2Engine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

class TCvSC4Engine : public TCvBaseSC24Engine {
public:
  explicit TCvSC4Engine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

class TCvSC3Engine : public TCvSCEngine {
public:
  explicit TCvSC3Engine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
  bool IsMSX2() const { return FIsMSX2; }

private:
  bool FIsMSX2 = false;
};

// Screens 5, 6 and 7: palette registers at $7680 or $FA80.
class TCvSC567Engine : public TCvSCEngine {
public:
  using TCvSCEngine::TCvSCEngine;

protected:
  // Companions by opened extension: the second page APage (".sc" opened),
  // the PIC1 page and palette program (".s0"), the palette file APaletteFile
  // (".sr").
  void FindCompanions(int32_t AScreen, const std::string& APage, int64_t APageSize,
                      const std::string& APaletteFile);
};

class TCvSC5Engine : public TCvSC567Engine {
public:
  explicit TCvSC5Engine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

class TCvSC6Engine : public TCvSC567Engine {
public:
  explicit TCvSC6Engine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
  int32_t GetPaletteEntryCount() const override { return 4; }
};

class TCvSC7Engine : public TCvSC567Engine {
public:
  explicit TCvSC7Engine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

class TCvSC8Engine : public TCvSCEngine {
public:
  explicit TCvSC8Engine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

class TCvSCAEngine : public TCvSCEngine {
public:
  explicit TCvSCAEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

class TCvSCCEngine : public TCvSCEngine {
public:
  explicit TCvSCCEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

}  // namespace CvOpenPlatformMSX

// Registers the MSX readers in their order. The program's start-up calls it
// right after the MAG reader's registration.
void RegisterMSXSourceEngines();
