#pragma once
// Readers of Amiga (and Atari ST) IFF pictures: the frame the IFF readers
// share (chunk walk, texts, display mode and pixel aspect, body unpacking,
// colour maps, bit-plane fetches, colour cycling), the line-palette objects
// of PCHG, CTBL/BEAM, SHAM and RAST, and the ILBM and ACBM reader. The
// other IFF forms are read in CvOpenPlatformAmigaIFF, the AMOS banks in
// CvOpenPlatformAmigaAMOS; RegisterAmigaSourceEngines registers them all.
//
// Every chunk is held as a checked view that starts at its 8-byte header.
// The decoded body is always at least as long as the picture needs, so the
// plane fetches never leave it; data that ends early leaves zero bytes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/sources/CvByteReaders.h"
#include "app/sources/CvSourceEngines.h"

namespace CvOpenPlatformAmiga {

// A chunk view starts at its 8-byte header.
inline uint32_t ChunkId(const TCvByteView& AChunk) { return AChunk.LongWordBE(0); }
inline uint32_t ChunkLength(const TCvByteView& AChunk) { return AChunk.LongWordBE(4); }
inline TCvByteView ChunkData(const TCvByteView& AChunk) { return AChunk.From(8); }

// Steps through the chunks of a FORM held in memory.
struct TCvIFFChunkWalker {
  TCvByteView Rest;
  // Starts behind the 12-byte FORM header.
  void Init(const TCvByteView& AFile);
  // The next chunk, header included; false at the end or at the first chunk
  // that does not fit in the file.
  bool Next(TCvByteView& AChunk);
};

// ByteRun1 unpacking: PackBits whose control byte 128 does nothing.
struct TCvByteRun1Reader : TCvPackBitsReader {
  // Over the data of AChunk (behind its header).
  void Init(const TCvByteView& AChunk);
};

// The vertical word runs of one "VDAT" chunk of an Atari ST body.
struct TCvVDATReader {
  TCvByteView Commands;
  TCvByteView Data;
  int32_t RunCount = 0;
  int32_t LiteralCount = 0;
  uint16_t RunWord = 0;  // as stored
  // Reads the chunk at the front of AChunks and removes it from there.
  // False when no whole "VDAT" chunk is there.
  bool Init(TCvByteView& AChunks);
  // The next word in file byte order.
  bool ReadWord(uint16_t& AWord);
};

// --- Line palettes ---

class TCvAmigaBasePCHG {
public:
  virtual ~TCvAmigaBasePCHG() = default;
  // Changes APalette for picture line ALine; ARgb444 gives 4-bit colours.
  virtual void ApplyLine(int32_t ALine, bool ALaced, TCvPalette256& APalette, const TCvPaletteRGB& ARgb444) = 0;
};

class TCvAmigaPCHG : public TCvAmigaBasePCHG {
public:
  TCvAmigaPCHG(const TCvByteView& AChunk, int32_t ALineCount);
  void ApplyLine(int32_t ALine, bool ALaced, TCvPalette256& APalette, const TCvPaletteRGB& ARgb444) override;
  // Huffman decoding of compressed change data over the tree words ATree
  // (the root last); true when ADest was filled.
  static bool DecompressPCHG(TCvByteView ASource, std::vector<uint8_t>& ADest, const std::vector<int16_t>& ATree);

private:
  void ReadLineMask(const TCvByteView& AHeader, TCvByteView AData);
  // Applies the next line's changes; false when the stream ends.
  bool ApplyRecord(TCvPalette256& APalette, const TCvPaletteRGB& ARgb444);

  std::vector<uint8_t> FFlags;
  int32_t FPending = 0;  // marked lines before the picture's first
  std::vector<uint8_t> FBuffer;
  TCvByteView FStream;
  bool FEnded = false;
};

class TCvAmigaBEAM : public TCvAmigaBasePCHG {
public:
  TCvAmigaBEAM(const TCvByteView& AChunk, int32_t ALineCount);
  void ApplyLine(int32_t ALine, bool ALaced, TCvPalette256& APalette, const TCvPaletteRGB& ARgb444) override;

protected:
  TCvAmigaBEAM() = default;
  void ApplyTable(int32_t ATable, TCvPalette256& APalette, const TCvPaletteRGB& ARgb444) const;
  TCvByteView FData;
  int32_t FEntries = 0;
};

class TCvAmigaSHAM : public TCvAmigaBEAM {
public:
  TCvAmigaSHAM(const TCvByteView& AChunk, int32_t ALineCount, bool ALaced);
  void ApplyLine(int32_t ALine, bool ALaced, TCvPalette256& APalette, const TCvPaletteRGB& ARgb444) override;

private:
  bool FLaced = false;
};

class TCvAmigaRAST : public TCvAmigaBasePCHG {
public:
  TCvAmigaRAST(const TCvByteView& AChunk, int32_t ALineCount);
  void ApplyLine(int32_t ALine, bool ALaced, TCvPalette256& APalette, const TCvPaletteRGB& ARgb444) override;

private:
  TCvByteView FChunk;
  int32_t FCount = 0;
};

// --- Readers ---

class TCvAmigaIFFEngine : public TCvSourceEngine {
public:
  explicit TCvAmigaIFFEngine(TCvLoadSource& ASource);
  ~TCvAmigaIFFEngine() override;

  // The CAMG value, or -1 without the chunk.
  int64_t GetDisplayMode() const;
  bool IsLaced() const;
  std::string GetDisplayText() const;
  // Sets the default pixel aspect from the display mode (-1: none), the page
  // size and the aspect bytes.
  void ChooseAspect(int64_t AMode, int32_t APageWidth, int32_t APageHeight, int32_t AXAspect, int32_t AYAspect);

  static bool AcceptCRNG(const TCvByteView& AChunk);
  static bool AcceptCCRT(const TCvByteView& AChunk);

protected:
  // Keeps a colour-cycling chunk met in the chunk walk: each CRNG up to the
  // first one refused (ACrngClosed then set), and the first acceptable CCRT.
  void TakeCycleChunk(uint32_t AId, const TCvByteView& AChunk, bool& ACrngClosed);
  // Forgets the CAMG and CMAP chunks that are not valid.
  void DropInvalidCamgAndCmap();
  void LoadTextChunks();
  void MakeInfoText();
  void DecodeBody();
  const TCvPaletteRGB& GetRgb333();
  const TCvPaletteRGB& GetRgb444();
  void LoadCMAP(int32_t ACount, bool A4Bit);
  void LoadCMAPAtariST(int32_t ACount);
  void AddHalfBrite();
  // Colour index of pixel AX of the line whose first plane row is at ACursor.
  uint32_t GetPlanarPixel(int32_t AX, const uint8_t*& ACursor, int32_t APlanes, int32_t AStep) const;
  void AddColorCycles();
  // Draws line AY of a hold-and-modify picture of 6 planes from the plane
  // rows at ALine (AStep apart), starting every line from colour 0 of the
  // main palette.
  void DrawHAM6Line(TCvBitmap& ABitmap, int32_t AY, const uint8_t* ALine, int32_t AStep) const;

  // BMHD fields.
  int32_t BmhdWidth() const { return FBmhd.WordBE(8); }
  int32_t BmhdHeight() const { return FBmhd.WordBE(10); }
  int32_t BmhdPlanes() const { return FBmhd.Byte(16); }
  int32_t BmhdMasking() const { return FBmhd.Byte(17); }
  int32_t BmhdCompression() const { return FBmhd.Byte(18); }
  int32_t RowBytes() const { return ((BmhdWidth() + 15) / 16) * 2; }
  int32_t StoredPlanes() const { return BmhdPlanes() + (BmhdMasking() == 1 ? 1 : 0); }
  int64_t BodyNeeded() const { return int64_t(RowBytes()) * BmhdHeight() * StoredPlanes(); }
  int32_t CmapCount() const { return FCmap.Empty() ? 0 : int32_t((FCmap.Size() - 8) / 3); }

  TCvByteView FAnno, FAuth, FLineTable, FBmhd, FBody, FCamg, FCmap, FPchg, FRast, FSham;
  std::vector<TCvByteView> FCycleRanges;
  TCvByteView FCcrt;
  std::vector<uint8_t> FBodyBuffer;
  const uint8_t* FBodyData = nullptr;
  std::unique_ptr<TCvPaletteRGB> FRgb333;
  std::unique_ptr<TCvPaletteRGB> FRgb444;
  bool FPlaneContiguous = false;
  // Rows stored per plane when the planes are whole; 0 takes the BMHD height.
  int32_t FPlaneRows = 0;
};

class TCvAmigaILBMEngine : public TCvAmigaIFFEngine {
public:
  explicit TCvAmigaILBMEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

  bool IsAtariST() const;
  bool IsHAM6() const;
  bool IsHAM8() const;
  bool IsEHB() const;

private:
  std::unique_ptr<TCvAmigaBasePCHG> CreateLinePalette();
  void LoadPalette(int32_t ACount, bool A4Bit);
  bool OffersFivePlaneChoice() const;
  std::unique_ptr<TCvBitmap> LoadIndexed();
  std::unique_ptr<TCvBitmap> LoadHAM6();
  std::unique_ptr<TCvBitmap> LoadHAM8();
  std::unique_ptr<TCvBitmap> LoadDeep();
  // Steps the line cursor to the next line.
  int64_t LineStep() const;
};

// Registers the Amiga readers in their ranking order: ILBM/ACBM, RGB8,
// RGBN, PBM, ANIM, DEEP/TVPP, AMOS pictures, AMOS sprites and icons.
// Called once by the program's start-up, after the ZX readers and before
// the Atari ST ones.
void RegisterAmigaSourceEngines();

}  // namespace CvOpenPlatformAmiga
