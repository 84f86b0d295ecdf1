#pragma once
// The reader framework: the contract every reader of native files follows
// (TCvSourceEngine), the registry of reader classes, the ranking of the
// readers that recognise a file, the files readers work on (load sources)
// with the unwrapping of +3DOS, Hobeta and Pack-Ice files, and the helpers
// readers share to build palettes and unpack pixels.
//
// Readers never copy the file: they keep views into the load source's
// buffers, so a load source must outlive every engine made for it.
#include <array>
#include <bitset>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "app/sources/CvByteView.h"
#include "core/CvBitmap.h"
#include "core/CvDestEngineOptions.h"
#include "core/CvPalette.h"
#include "core/CvPictureCodec.h"
#include "core/CvPaletteRGB.h"

class TCvLoadSource;
class TCvMemoryLoadSource;
class TCvSourceEngine;

// ---------------------------------------------------------------------------
// Evidence

// What a reader's Detect could establish about a file.
enum class TCvDetectFlag : uint8_t {
  Content = 1,            // signatures or structure inside the data
  Extension = 2,          // the lower-case extension is one the reader knows
  CompoundExtension = 4,  // the name carries the reader's two-part extension
  ExactSize = 8,          // exactly a size the reader expects
};

// A set of evidence flags in the low four bits of a byte; empty declines the file.
class TCvDetectResult {
public:
  constexpr TCvDetectResult() = default;
  constexpr TCvDetectResult(TCvDetectFlag AFlag) : FBits(uint8_t(AFlag)) {}  // a set of one flag
  static constexpr TCvDetectResult FromBits(uint8_t ABits) {
    TCvDetectResult result;
    result.FBits = ABits & 0x0F;
    return result;
  }

  constexpr uint8_t Bits() const { return FBits; }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr bool Contains(TCvDetectFlag AFlag) const { return (FBits & uint8_t(AFlag)) != 0; }
  // Content 8, extension 4, compound extension 2, exact size 1, summed: content
  // outweighs every combination of the others, and so on down.
  constexpr int32_t Priority() const {
    return (Contains(TCvDetectFlag::Content) ? 8 : 0) + (Contains(TCvDetectFlag::Extension) ? 4 : 0) +
           (Contains(TCvDetectFlag::CompoundExtension) ? 2 : 0) + (Contains(TCvDetectFlag::ExactSize) ? 1 : 0);
  }

  constexpr TCvDetectResult& operator|=(TCvDetectResult AOther) {
    FBits |= AOther.FBits;
    return *this;
  }
  friend constexpr TCvDetectResult operator|(TCvDetectResult A, TCvDetectResult B) { return A |= B; }
  friend constexpr bool operator==(TCvDetectResult A, TCvDetectResult B) { return A.FBits == B.FBits; }

private:
  uint8_t FBits = 0;
};

constexpr TCvDetectResult operator|(TCvDetectFlag A, TCvDetectFlag B) {
  return TCvDetectResult(A) | TCvDetectResult(B);
}

// ---------------------------------------------------------------------------
// Reader classes and their registry

// One reader class: its name, its class-level detection and its factory.
// MatchEngines calls Detect before any instance exists, then Create.
struct TCvSourceEngineClass {
  std::string ClassName;
  std::function<TCvDetectResult(TCvLoadSource& ASource)> Detect;
  std::function<std::unique_ptr<TCvSourceEngine>(TCvLoadSource& ASource)> Create;
};

using TCvSourceEngineClassList = std::vector<TCvSourceEngineClass>;

// The descriptor of reader class T: T::Detect (a static member) and a factory
// that constructs T, gives it the class name as platform name when the
// constructor set none, and runs its AfterConstruction step.
template <class T>
TCvSourceEngineClass SourceEngineClass(std::string AClassName);

// Appends a reader class to the registry. Called from the start-up
// registration of each platform family, once per class, in a fixed order:
// the order breaks ties of the ranking. Nothing checks for doubles.
void RegisterSourceEngine(TCvSourceEngineClass AClass);
// The registry in registration order.
const TCvSourceEngineClassList& SourceEngineRegistry();

// ---------------------------------------------------------------------------
// Reader helpers' data

struct TCvColorCycle {
  int32_t Low = 0;       // first palette index of the range
  int32_t High = 0;      // last index
  bool Reverse = false;  // cycling direction
  int32_t Rate = 0;      // speed as the file gives it
};

// Colour-cycling ranges some files carry; kept and copied, nothing animates them.
struct TCvColorCycleTable {
  static constexpr int32_t Capacity = 256;
  int32_t Count = 0;
  std::array<TCvColorCycle, Capacity> Entries{};
  // Appends a range; ignored when the table is full.
  void Add(int32_t ALow, int32_t AHigh, bool AReverse, int32_t ARate);
};

// The pixel aspect ratios a picture may have, one flag per TCvPixelAspect.
using TCvPixelAspects = std::bitset<CvPixelAspectCount>;

using TCvPaletteVariantList = std::vector<std::string>;

// ---------------------------------------------------------------------------
// Pictures whose size a file declares

// The bytes of AHeight rows of AWidth pixels of ABitsPerPixel bits, each row
// rounded up to whole bytes; 0 for sizes that are not positive.
int64_t PictureDataSize(int64_t AWidth, int64_t AHeight, int64_t ABitsPerPixel);

// A header of a few bytes can declare a picture of gigabytes. A reader makes
// a picture from its header's sizes only when the file can fill it: the
// BytesNeeded bytes of pixel data must come from BytesPresent bytes of the
// file, each of which yields at most MaxExpansion bytes (1 for raw data; for
// a packed body the most its format can unpack from one byte). The picture
// must also pass CheckPictureSize. Detect and the constructor of a reader
// ask the same question, so that a file detected is a file the reader makes.
struct TCvPictureFill {
  int64_t Width = 0;
  int64_t Height = 0;
  int64_t BytesNeeded = 0;
  int64_t BytesPresent = 0;
  int64_t MaxExpansion = 1;
};

bool IsPictureFillable(const TCvPictureFill& AFill);
// The same, raising a clear error; readers call it before they allocate.
void CheckPictureFillable(const TCvPictureFill& AFill);

// Every picture the program makes from a file, after pixel factors too:
// AMake runs only for a size CheckPictureSize accepts, and memory running out
// while it runs is said in words ("Not enough memory to open an 8000 x 40000
// picture"), not as a bare std::bad_alloc.
template <class TMake>
auto MakeOpenedPicture(int64_t AWidth, int64_t AHeight, TMake&& AMake) -> decltype(AMake());
[[noreturn]] void RaiseNotEnoughMemory(int64_t AWidth, int64_t AHeight);

// ---------------------------------------------------------------------------
// The reader contract

class TCvSourceEngine {
public:
  explicit TCvSourceEngine(TCvLoadSource& ASource);
  TCvSourceEngine(const TCvSourceEngine&) = delete;
  TCvSourceEngine& operator=(const TCvSourceEngine&) = delete;
  virtual ~TCvSourceEngine();

  // Class-level detection, hidden by every reader: the flags it can
  // establish from the load source alone; the empty set declines the file.
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  // Runs after the constructor, when every derived part exists.
  virtual void AfterConstruction() {}
  // Decodes the file into a new paletted or 24-bit bitmap over Palette, built
  // afresh from PaletteType, PaletteVariant and Calculation on every call.
  // Corrupt data raises. The base returns nothing.
  virtual std::unique_ptr<TCvBitmap> Load();
  // Fills APalette with the palette of variant AIndex; the base does nothing.
  virtual void SelectPaletteVariant(int32_t AIndex, TCvPalette256* APalette);

  // --- Fields ---
  TCvLoadSource& Source() const { return *FSource; }
  TCvDetectResult DetectResult() const { return FDetectResult; }
  // Sets DetectResult and the Priority that follows from it.
  void SetDetectResult(TCvDetectResult AValue);
  int32_t Priority() const { return FPriority; }
  const std::string& Name() const { return FName; }
  const std::string& DefaultExtension() const { return FDefaultExtension; }
  const std::string& PlatformName() const { return FPlatformName; }
  void SetPlatformName(std::string AValue) { FPlatformName = std::move(AValue); }
  const std::string& FormatName() const { return FFormatName; }
  const std::string& Suffix() const { return FSuffix; }
  const std::string& Author() const { return FAuthor; }
  const std::string& Comment() const { return FComment; }
  const std::string& CommentBlock() const { return FCommentBlock; }
  const std::string& Details() const { return FDetails; }
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  int32_t Bits() const { return FBits; }
  int32_t FrameCount() const { return FFrameCount; }
  bool HasColorCycling() const { return FHasColorCycling; }
  const TCvColorCycleTable& ColorCycles() const { return FColorCycles; }
  TCvPalette256* Palette() const { return FPalette.get(); }
  TCvPalette256* Palette2() const { return FPalette2.get(); }
  TCvPalette256* Palette3() const { return FPalette3.get(); }
  int32_t PaletteColumns() const { return FPaletteColumns; }
  const TCvPixelAspects& PixelAspects() const { return FPixelAspects; }
  TCvPixelAspect DefaultPixelAspect() const { return FDefaultPixelAspect; }
  const std::vector<TCvPaletteType>& PaletteTypes() const { return FPaletteTypes; }
  TCvPaletteType PaletteType() const { return FPaletteType; }
  void SetPaletteType(TCvPaletteType AValue) { FPaletteType = AValue; }
  // Null when the reader has no variants.
  const TCvPaletteVariantList* PaletteVariants() const { return FPaletteVariants.get(); }
  const std::string& PaletteVariant() const { return FPaletteVariant; }
  void SetPaletteVariant(std::string AValue) { FPaletteVariant = std::move(AValue); }
  // Bit 0 "Standard", bit 1 "Linear"; the choice is offered only for 3.
  uint8_t Calculations() const { return FCalculations; }
  // 0 "Standard", 1 "Linear".
  uint8_t Calculation() const { return FCalculation; }
  void SetCalculation(uint8_t AValue) { FCalculation = AValue; }

  // --- Description and choices ---
  // "256x192x4", or "256x192x4@2" with two frames.
  std::string GetGeometryText() const;
  // Platform name, geometry, format name when there is one, suffix; trimmed.
  std::string GetDescription() const;
  int32_t GetPaletteTypeCount() const { return int32_t(FPaletteTypes.size()); }
  TCvPaletteType GetPaletteType(int32_t AIndex) const;
  int32_t GetPaletteVariantCount() const { return FPaletteVariants ? int32_t(FPaletteVariants->size()) : 0; }
  const std::string& GetPaletteVariant(int32_t AIndex) const;

  // --- Palette set-ups ---
  void AddPaletteType(TCvPaletteType AType);
  // PaletteTypes := Pulsar, Linear, Alone; returns Linear for PaletteType.
  TCvPaletteType SetZxSpectrumPaletteTypes();
  void CreatePalette2();
  void CreatePalette3();
  // Palette2 := Palette; Palette := every 50/50 mix, entry i * n + j.
  void MakeGigascreenPalette();
  void SetBlackWhitePalette(bool AInverted);
  void SetGrayPalette(bool AInverted);
  void SetBlackWhiteGigascreenPalette();
  // The 16 ZX colours, channels 0/ALevel then 0/255.
  void SetZxSpectrumPalette(uint8_t ALevel);

  // --- Attribute and byte access ---
  static void DecodeZxAttribute(uint8_t AAttr, int32_t& APaper, int32_t& AInk);
  // Copies ACount bytes from the front of P and moves P past them.
  static void ReadBytes(void* ADest, TCvByteView& P, int64_t ACount);
  // The same with the bit order of every byte reversed.
  static void ReadBytesReversed(void* ADest, TCvByteView& P, int64_t ACount);

  // --- Pixel unpackers ---
  // ACol counts bytes across (pixel X = ACol * pixels per byte + i). The
  // single forms write ACount pixels (cut to one byte's pixels); the plural
  // forms take ACount bytes (or byte pairs) from the front of the views into
  // consecutive columns. Optional bitmaps may be null.
  static void PutBytePair1bppLsbFirst(TCvData& AComb, TCvData* AScr1, TCvData* AScr2, uint8_t A, uint8_t B,
                                      int32_t ACol, int32_t ARow, int32_t ACount);
  static void PutBytePair1bpp(TCvData& AComb, TCvData* AScr1, TCvData* AScr2, uint8_t A, uint8_t B, int32_t ACol,
                              int32_t ARow, int32_t ACount);
  static void PutBytePairs1bpp(TCvData& AComb, TCvData* AScr1, TCvData* AScr2, TCvByteView& A, TCvByteView& B,
                               int32_t ACol, int32_t ARow, int32_t ACount);
  static void PutByte2bpp(TCvData& ABitmap, uint8_t AByte, int32_t ACol, int32_t ARow, int32_t ACount);
  static void PutBytes2bpp(TCvData& ABitmap, TCvByteView& P, int32_t ACol, int32_t ARow, int32_t ACount);
  static void PutBytePair2bpp(TCvData& AComb, TCvData* AScr1, TCvData* AScr2, uint8_t A, uint8_t B, int32_t ACol,
                              int32_t ARow, int32_t ACount);
  static void PutBytePairs2bpp(TCvData& AComb, TCvData* AScr1, TCvData* AScr2, TCvByteView& A, TCvByteView& B,
                               int32_t ACol, int32_t ARow, int32_t ACount);
  static void PutByte4bppLowFirst(TCvData& ABitmap, uint8_t AByte, int32_t ACol, int32_t ARow, int32_t ACount);
  static void PutBytePair4bpp8(TCvData& AComb, TCvData* AScr1, TCvData* AScr2, uint8_t A, uint8_t B, int32_t ACol,
                               int32_t ARow, int32_t ACount);
  static void PutBytePairs4bpp8(TCvData& AComb, TCvData* AScr1, TCvData* AScr2, TCvByteView& A, TCvByteView& B,
                                int32_t ACol, int32_t ARow, int32_t ACount);
  static void PutBytePair4bpp16(TCvData& AComb, TCvData* AScr1, TCvData* AScr2, uint8_t A, uint8_t B, int32_t ACol,
                                int32_t ARow, int32_t ACount);
  static void PutBytePairs4bpp16(TCvData& AComb, TCvData* AScr1, TCvData* AScr2, TCvByteView& A, TCvByteView& B,
                                 int32_t ACol, int32_t ARow, int32_t ACount);
  static void PutInkPaperByte(TCvData& ABitmap, uint8_t ABits, int32_t APaper, int32_t AInk, int32_t ACol,
                              int32_t ARow, int32_t ACount);
  static void PutInkPaperBytePair(TCvData& AComb, TCvData* AScr1, TCvData* AScr2, uint8_t ABits1, uint8_t ABits2,
                                  int32_t APaper1, int32_t AInk1, int32_t APaper2, int32_t AInk2, int32_t ACol,
                                  int32_t ARow, int32_t ACount);
  static void PutInkPaperNibble(TCvData& ABitmap, uint8_t ABits, int32_t APaper, int32_t AInk, int32_t ACol,
                                int32_t ARow, int32_t ACount);

  // --- Whole-picture operations (over Width x Height) ---
  // Every row moves right by ACount pixels; the first ACount pixels := AFill.
  void ShiftHorizontally(TCvBitmap& ABitmap, int32_t ACount, int32_t AFill) const;
  // Pixel := first frame's pixel * n + second frame's pixel, for two extra
  // frames of n colours each and a bitmap palette of n * n; "Internal error" otherwise.
  void CombineScreens(TCvBitmap& ABitmap) const;
  // A 24-bit picture of at most 256 colours becomes a 1-, 4- or 8-bit one over
  // Palette (sorted by luminance); with more colours it stays as it is and
  // Palette is left empty. Other bitmaps pass unchanged.
  void ReduceToIndexed(std::unique_ptr<TCvBitmap>& ABitmap);

protected:
  TCvLoadSource* FSource;
  TCvDetectResult FDetectResult;
  int32_t FPriority = 0;
  std::string FName;
  std::string FDefaultExtension;
  std::string FPlatformName;
  std::string FFormatName;
  std::string FSuffix = " image";
  std::string FAuthor;
  std::string FComment;
  std::string FCommentBlock;
  std::string FDetails;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  int32_t FBits = 0;
  int32_t FFrameCount = 1;
  bool FHasColorCycling = false;
  TCvColorCycleTable FColorCycles;
  std::unique_ptr<TCvPalette256> FPalette;
  std::unique_ptr<TCvPalette256> FPalette2;
  std::unique_ptr<TCvPalette256> FPalette3;
  int32_t FPaletteColumns = 16;
  TCvPixelAspects FPixelAspects;
  TCvPixelAspect FDefaultPixelAspect = TCvPixelAspect::pa1x1;
  std::vector<TCvPaletteType> FPaletteTypes;
  TCvPaletteType FPaletteType = TCvPaletteType::ptRGB888;
  // Shared with an outer engine that delegates to this one.
  std::shared_ptr<TCvPaletteVariantList> FPaletteVariants;
  std::string FPaletteVariant;
  uint8_t FCalculations = 0;
  uint8_t FCalculation = 1;

  friend class TCvSourceEngineWithSubEngine;
};

// The ranked candidates for one file; owns its engines and frees them from
// the last to the first.
class TCvSourceEngineList {
public:
  TCvSourceEngineList() = default;
  TCvSourceEngineList(const TCvSourceEngineList&) = delete;
  TCvSourceEngineList& operator=(const TCvSourceEngineList&) = delete;
  ~TCvSourceEngineList();

  void Add(std::unique_ptr<TCvSourceEngine> AEngine);
  int32_t GetCount() const { return int32_t(FEngines.size()); }
  // An index outside the list is an internal error.
  TCvSourceEngine* GetEngine(int32_t AIndex) const;
  // Descending by Priority; engines of equal priority keep their order.
  void Sort();

private:
  std::vector<std::unique_ptr<TCvSourceEngine>> FEngines;
};

// A reader that hands the work to an inner reader over an inner file (a
// picture found inside a container). The deriving constructor creates
// InnerSource and InnerEngine; this class copies the inner reader's
// description and choices after construction and forwards Load.
class TCvSourceEngineWithSubEngine : public TCvSourceEngine {
public:
  using TCvSourceEngine::TCvSourceEngine;
  ~TCvSourceEngineWithSubEngine() override;

  void AfterConstruction() override;
  std::unique_ptr<TCvBitmap> Load() override;
  // The inner reader's palette of variant AIndex, under the palette type and
  // calculation chosen here.
  void SelectPaletteVariant(int32_t AIndex, TCvPalette256* APalette) override;

  TCvMemoryLoadSource* InnerSource() const { return FInnerSource.get(); }
  TCvSourceEngine* InnerEngine() const { return FInnerEngine.get(); }

protected:
  // Declared in this order so that the engine goes before the bytes it reads.
  std::unique_ptr<TCvMemoryLoadSource> FInnerSource;
  std::unique_ptr<TCvSourceEngine> FInnerEngine;
};

// ---------------------------------------------------------------------------
// Load sources

// One file held in memory.
struct TCvLoadSourceRec {
  std::string Name;       // as asked for, without folder
  std::string Extension;  // lower-case, with its dot; empty when none
  const uint8_t* Data = nullptr;
  int32_t Size = 0;
  TCvByteView View() const { return TCvByteView(Data, Size); }
};

// The file a reader works on, plus the other files of its folder.
class TCvLoadSource {
public:
  TCvLoadSource(const TCvLoadSource&) = delete;
  TCvLoadSource& operator=(const TCvLoadSource&) = delete;
  virtual ~TCvLoadSource();

  const std::string& Name() const { return FName; }
  const std::string& Extension() const { return FExtension; }
  const uint8_t* Data() const { return FData; }
  int32_t Size() const { return FSize; }
  // The checked view every reader reads through.
  TCvByteView Bytes() const { return TCvByteView(FData, FSize); }
  // The lower-case extension of Name with its last extension removed
  // (".flash" for "pic.flash.scr"); empty when none.
  std::string CompoundExtension() const;
  // The unwrapped file; null until FindEngines unwraps.
  TCvMemoryLoadSource* Inner() const { return FInner.get(); }

  // A file of the same folder by name, or null; the base has none. The
  // record belongs to the source and lives as long as it does.
  virtual const TCvLoadSourceRec* FindCompanion(const std::string& AName);

  // The candidates among AClassList for this file, ranked. Readers whose
  // Detect or constructor raises are skipped silently.
  std::unique_ptr<TCvSourceEngineList> MatchEngines(const TCvSourceEngineClassList& AClassList);
  // The candidates of the registry; when there are none, a +3DOS or Hobeta
  // header is stripped or Pack-Ice unpacked once and the registry is asked
  // about the inner file ("file.dat"). An empty list means nothing matched;
  // unwrapping never raises.
  std::unique_ptr<TCvSourceEngineList> FindEngines();
  // The same over any class list (the registry for FindEngines).
  std::unique_ptr<TCvSourceEngineList> FindEngines(const TCvSourceEngineClassList& AClassList);

protected:
  TCvLoadSource() = default;
  void SetFile(std::string AName, const uint8_t* AData, int32_t ASize);

  std::unique_ptr<TCvMemoryLoadSource> FInner;
  std::string FName;
  std::string FExtension;
  const uint8_t* FData = nullptr;
  int32_t FSize = 0;
};

// Files at or above this size are not read (native files are small).
constexpr int64_t CvMaxLoadSourceSize = 10 * 1024 * 1024;

// A file of the file system. Companion files are looked up in the same
// folder ignoring case; names holding a path separator or ".." are refused.
// Every file read (the file itself included) is cached for the source's life.
class TCvFileLoadSource : public TCvLoadSource {
public:
  // Reads the file; when it is missing, unreadable or too large the source
  // stays empty (Size 0).
  explicit TCvFileLoadSource(const std::filesystem::path& AFileName);
  ~TCvFileLoadSource() override;

  const std::filesystem::path& Folder() const { return FFolder; }
  const TCvLoadSourceRec* FindCompanion(const std::string& AName) override;

private:
  struct TCompanion {
    TCvLoadSourceRec Rec;
    std::unique_ptr<uint8_t[]> Buffer;
  };
  const TCvLoadSourceRec* LoadCompanion(const std::string& AName);

  std::filesystem::path FFolder;
  std::vector<std::unique_ptr<TCompanion>> FCompanions;
};

// A block of memory presented as a file; it has no companions.
class TCvMemoryLoadSource : public TCvLoadSource {
public:
  // A view of bytes someone else owns and keeps alive.
  TCvMemoryLoadSource(std::string AName, const uint8_t* AData, int32_t ASize);
  // Takes the bytes.
  TCvMemoryLoadSource(std::string AName, std::unique_ptr<uint8_t[]> AData, int32_t ASize);
  ~TCvMemoryLoadSource() override;

  bool OwnsData() const { return bool(FOwned); }

private:
  std::unique_ptr<uint8_t[]> FOwned;
};

// Wrapper headers.
// A 128-byte +3DOS header: "PLUS3DOS" 0x1A, the total length at 11, the checksum at 127.
bool IsPlus3DosFile(const uint8_t* AData, int32_t ASize);
// A 17-byte Hobeta header: data length, sector-rounded length and checksum
// consistent with each other and with ASize.
bool IsHobetaFile(const uint8_t* AData, int32_t ASize);

// The lower-case extension of AName with its dot ("" when none).
std::string LowerExtension(std::string_view AName);
// AText with ASCII, Latin-1, Greek and Cyrillic capitals in lower case
// (UTF-8); other characters unchanged.
std::string LowerCaseText(std::string_view AText);

// Opens a native file and finds its readers: a file that cannot be read, or
// that no reader takes, raises EUnknownImageType. The source must outlive the list.
std::unique_ptr<TCvSourceEngineList> FindNativeEngines(const std::filesystem::path& AFileName,
                                                       std::unique_ptr<TCvFileLoadSource>& ASource);

// ---------------------------------------------------------------------------
// Sprite sheets: many sprites of a bank laid out on one picture

class TCvSprite {
public:
  TCvSprite(int32_t AWidth, int32_t AHeight) : Width(AWidth), Height(AHeight) {}
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Width;
  int32_t Height;
};

class TCvSpriteLine {
public:
  bool CanAdd(int32_t AWidth) const;
  TCvSprite* Add(int32_t AWidth, int32_t AHeight);
  void Arrange(int32_t ATotalWidth, int32_t ATop);
  int32_t GetCount() const { return int32_t(FSprites.size()); }
  TCvSprite* GetSprite(int32_t AIndex) const;
  int32_t LineWidth() const { return FLineWidth; }
  int32_t LineHeight() const { return FLineHeight; }

private:
  std::vector<std::unique_ptr<TCvSprite>> FSprites;
  int32_t FLineWidth = 0;
  int32_t FLineHeight = 0;
};

// Lines at most 600 pixels wide, sprites 8 pixels apart and centred in
// their line, lines centred and 8 pixels apart, a margin of 8 all round.
class TCvSpritePositions {
public:
  // The index of the new sprite among all sprites.
  int32_t Add(int32_t AWidth, int32_t AHeight);
  // At least one sprite must have been added ("Internal error" otherwise).
  void Arrange();
  int32_t GetLineCount() const { return int32_t(FLines.size()); }
  TCvSpriteLine* GetLine(int32_t AIndex) const;
  int32_t GetSpriteCount() const { return int32_t(FSprites.size()); }
  TCvSprite* GetSprite(int32_t AIndex) const;
  int32_t TotalWidth() const { return FTotalWidth; }
  int32_t TotalHeight() const { return FTotalHeight; }

private:
  std::vector<std::unique_ptr<TCvSpriteLine>> FLines;
  std::vector<TCvSprite*> FSprites;
  int32_t FTotalWidth = 0;
  int32_t FTotalHeight = 0;
};

// ---------------------------------------------------------------------------

template <class T>
TCvSourceEngineClass SourceEngineClass(std::string AClassName) {
  TCvSourceEngineClass result;
  result.ClassName = AClassName;
  result.Detect = [](TCvLoadSource& ASource) { return T::Detect(ASource); };
  result.Create = [AClassName](TCvLoadSource& ASource) -> std::unique_ptr<TCvSourceEngine> {
    auto engine = std::make_unique<T>(ASource);
    if (engine->PlatformName().empty()) engine->SetPlatformName(AClassName);
    engine->AfterConstruction();
    return engine;
  };
  return result;
}

template <class TMake>
auto MakeOpenedPicture(int64_t AWidth, int64_t AHeight, TMake&& AMake) -> decltype(AMake()) {
  CheckPictureSize(AWidth, AHeight);
  try {
    return AMake();
  } catch (const std::bad_alloc&) {
    RaiseNotEnoughMemory(AWidth, AHeight);
  }
}
