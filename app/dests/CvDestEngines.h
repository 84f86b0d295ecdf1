#pragma once
// The writer contract: one engine class per platform and screen mode, the
// registry that files the classes under their platform and mode names, the
// palette choices the writers share, and two small naming helpers.
//
// A writer class is reached through its class reference, a
// TCvDestEngineClass descriptor: the class's queries (platform, mode, preview
// zoom), its factory, and its conversion. Engine instances carry no state, so
// the descriptor answers the class operations from one prototype instance;
// that also lets a platform's own base class add class operations as virtual
// members that its modes override.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/CvBitmap.h"
#include "core/CvColor.h"
#include "core/CvDestEngineOptions.h"
#include "core/CvThreadJob.h"
#include "platform/CvBitmap32.h"

class QWidget;
class TCvDestEngineUI;
class TCvImage;
class TCvPalette;
class TCvPalette256;
class TCvPaletteList4;
class TCvQuantization;
class TCvStreamList;

class TCvDestEngine {
public:
  TCvDestEngine() = default;
  TCvDestEngine(const TCvDestEngine&) = delete;
  TCvDestEngine& operator=(const TCvDestEngine&) = delete;
  virtual ~TCvDestEngine();

  // --- Class operations (answered by the class's prototype) ---
  // The platform the writer belongs to; the registry groups by this exact text.
  virtual std::string GetPlatformName() const = 0;
  // The screen mode shown in the "&Screen:" list.
  virtual std::string GetModeName() const = 0;
  // Factor the result views multiply the user's zoom by.
  virtual int32_t GetPreviewZoom() const { return 1; }
  // Converts the resized picture. Runs on a worker thread and uses only its
  // arguments: AOptions is the caller's private copy, only AProgress is
  // shared. ASourcePalette1 is the file's palette, ASourcePalette2 the
  // palette of the colours used (each may be null or empty). AStreams
  // receives the native files, or stays null for a preview-only mode.
  // Returns the preview bitmap; its frames are the screens of a two-frame mode.
  virtual std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                             const TCvPalette256* ASourcePalette1,
                                             const TCvPalette256* ASourcePalette2, TCvDestEngineOptions* AOptions,
                                             TCvDestProgress* AProgress,
                                             std::unique_ptr<TCvStreamList>& AStreams) const = 0;

  // --- Instance operations ---
  // The mode's option panel, made with AOwner as its Qt parent, editing
  // AOptions (which it does not own). The panels come with the option-panel
  // framework; until then there is none.
  virtual TCvDestEngineUI* CreateUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  // A new options object of the mode's own options class.
  virtual std::unique_ptr<TCvDestEngineOptions> CreateOptions();

  // --- Shared palette choices (class operations of every writer) ---
  // Keeps the colours a trial dithering of AImage to ASourcePalette uses, in
  // the fixed palette and the main palette; True when they fit AMaxColors.
  // Otherwise the fixed palette is grown or trimmed toward AMaxColors from
  // ASourcePalette, reporting its darkest and brightest entry.
  static bool SelectPalette(const std::atomic<bool>* ACancel, const TCvImage& AImage,
                            const TCvPalette* ASourcePalette, int32_t AMaxColors, TCvDestEngineOptions* AOptions,
                            int32_t& ADarkIndex, int32_t& ABrightIndex);
  // SelectPalette, then the colour of AFillPalette nearest to the fill colour
  // joins the fixed palette when there is room.
  static bool SelectPaletteWithFillColor(const std::atomic<bool>* ACancel, const TCvImage& AImage,
                                         const TCvPalette* AFillPalette, const TCvPalette* ASourcePalette,
                                         int32_t AMaxColors, TCvDestEngineOptions* AOptions, int32_t& ADarkIndex,
                                         int32_t& ABrightIndex);
  // The main palette := the colours a trial uses, or a k-means palette of
  // AMaxColors colours snapped to ASourcePalette when they are too many.
  // AQuantization, when given, does the clustering (a variant such as the
  // extra-half-brite one); else a plain TCvQuantization.
  static void QuantizePalette(const std::atomic<bool>* ACancel, TCvImage& AImage, const TCvPalette* ASourcePalette,
                              int32_t AMaxColors, TCvDestEngineOptions* AOptions,
                              TCvQuantization* AQuantization = nullptr);
  // The four-colour set of ASourcePalette with the least dithering error
  // becomes the main palette.
  static void FindBestPalette(const std::atomic<bool>* ACancel, const TCvImage& AImage,
                              const TCvPalette256* ASourcePalette, TCvDestProgress* AProgress,
                              TCvDestEngineOptions* AOptions);
  // The same, each set judged through its two-frame mixes.
  static void FindBestGigascreenPalette(const std::atomic<bool>* ACancel, const TCvImage& AImage,
                                        const TCvPalette256* ASourcePalette, TCvDestProgress* AProgress,
                                        TCvDestEngineOptions* AOptions);
  // The index of the best set of AList; -1 when the list is empty.
  static int32_t FindBestPaletteIndex(const std::atomic<bool>* ACancel, const TCvImage& AImage,
                                      const TCvPaletteList4* AList, TCvDestProgress* AProgress,
                                      TCvDestEngineOptions* AOptions);
  static int32_t FindBestGigascreenPaletteIndex(const std::atomic<bool>* ACancel, const TCvImage& AImage,
                                                const TCvPaletteList4* AList, TCvDestProgress* AProgress,
                                                TCvDestEngineOptions* AOptions);
};

// The class reference of a writer: its factory and its class operations.
class TCvDestEngineClass {
public:
  using TFactory = std::unique_ptr<TCvDestEngine> (*)();
  explicit TCvDestEngineClass(TFactory AFactory);
  TCvDestEngineClass(const TCvDestEngineClass&) = delete;
  TCvDestEngineClass& operator=(const TCvDestEngineClass&) = delete;

  // The virtual constructor: a new instance of the class.
  std::unique_ptr<TCvDestEngine> Create() const { return FFactory(); }
  std::string GetPlatformName() const { return FPrototype->GetPlatformName(); }
  std::string GetModeName() const { return FPrototype->GetModeName(); }
  int32_t GetPreviewZoom() const { return FPrototype->GetPreviewZoom(); }
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const {
    return FPrototype->Convert(ACancel, ABitmap32, ASourcePalette1, ASourcePalette2, AOptions, AProgress, AStreams);
  }
  // The stateless instance answering the class operations; platform units
  // reach their own further class operations through it.
  const TCvDestEngine& ClassOperations() const { return *FPrototype; }

private:
  TFactory FFactory;
  std::unique_ptr<TCvDestEngine> FPrototype;
};

// The class reference of T: one descriptor per class, made on first use.
template <class T>
const TCvDestEngineClass* CvEngineClass() {
  static const TCvDestEngineClass LClass(+[]() -> std::unique_ptr<TCvDestEngine> { return std::make_unique<T>(); });
  return &LClass;
}

// The modes of one platform in registration order: mode name and class.
class TCvDestSubTypes {
public:
  int32_t Count() const { return int32_t(FItems.size()); }
  const std::string& Strings(int32_t AIndex) const { return Item(AIndex).first; }
  const TCvDestEngineClass* GetEngineClass(int32_t AIndex) const { return Item(AIndex).second; }
  void Add(std::string AModeName, const TCvDestEngineClass* AClass);

private:
  const std::pair<std::string, const TCvDestEngineClass*>& Item(int32_t AIndex) const;
  std::vector<std::pair<std::string, const TCvDestEngineClass*>> FItems;
};

// The writer registry: platform names in registration order, each with its modes.
class TCvDestEngineList {
public:
  // Files AClass under its platform (exact, case-sensitive text) after the
  // modes already there, or under a new platform at the end. A class whose
  // names cannot be read is left out; the failure is not passed on.
  void Add(const TCvDestEngineClass* AClass);
  // Sorts the platforms from index 1 on by the locale's case-insensitive
  // comparison; platform 0 stays first, modes keep their order.
  void Sort();
  int32_t Count() const { return int32_t(FPlatforms.size()); }
  // The platform name at AIndex.
  const std::string& Platforms(int32_t AIndex) const;
  const TCvDestSubTypes* GetSubTypes(int32_t APlatformIndex) const;
  // The index of the platform named exactly AName; -1 when none.
  int32_t IndexOfPlatform(const std::string& AName) const;
  // Empties the registry (program end, or a fresh start-up).
  void Clear() { FPlatforms.clear(); }

private:
  std::vector<std::pair<std::string, std::unique_ptr<TCvDestSubTypes>>> FPlatforms;
};

// The one writer registry of the program.
TCvDestEngineList& EngineList();
// EngineList().Add(AClass).
void RegisterDestEngine(const TCvDestEngineClass* AClass);

// Option panels live in the GUI libraries, which the engines do not link:
// each family's GUI start-up files a maker of its panel under the writer's
// class, and the destination component asks here before the engine.
using TCvDestEngineUIFactory = TCvDestEngineUI* (*)(QWidget* AOwner, TCvDestEngineOptions* AOptions);
void RegisterDestEngineUI(const TCvDestEngineClass* AClass, TCvDestEngineUIFactory AFactory);
// The maker filed under AClass; null when none.
TCvDestEngineUIFactory FindDestEngineUI(const TCvDestEngineClass* AClass);
template <class T>
void RegisterDestEngine() {
  RegisterDestEngine(CvEngineClass<T>());
}

// The writer framework's start-up: empties the registry and registers the
// "Common" writers, which must come first (platform 0). The program's
// start-up calls each platform family's registration after it, in a fixed order.
void InitializeDestEngines();

// Colour captions of palette choosers: a name for the usual primaries, else
// the six upper-case hexadecimal digits RRGGBB.
std::string ColorName(const TCvStdRGBColor& AColor);
// A writer's refusal of a size its file cannot hold: raises "AWhat is 1 to
// AMaxWidth pixels wide and 1 to AMaxHeight high; this one is W x H." unless
// AWidth x AHeight is inside those bounds (AWhat names the file, as in
// "A GRIN .win picture").
void CheckDestPictureSize(const std::string& AWhat, int32_t AWidth, int32_t AHeight, int32_t AMaxWidth,
                          int32_t AMaxHeight);
// The same refusal for a writer that only shows its result and writes no
// file: ABitmap32 is 1 x 1 up to the largest size AOptions offer, so that
// no picture (0 x 0) ends in words rather than in an empty result.
void CheckDestPreviewSize(const std::string& AWhat, const TBitmap32& ABitmap32,
                          const TCvDestEngineOptions& AOptions);
// A writer's refusal of a size whose file would not open again: no native
// file of 10 MiB or more is read. Raises "AWhat opens only below 10485760
// bytes (10 MiB); this one, W x H, would be N bytes." when AFileSize, the
// size the file would have at AWidth x AHeight, reaches that (AWhat names
// the file, as in "A .g9b file"). Writers call it before converting.
void CheckDestFileSize(const std::string& AWhat, int32_t AWidth, int32_t AHeight, int64_t AFileSize);
// A writer's refusal of palette mode "Custom" where it has no custom
// palette: its panel does not offer the mode, but the options take any mode
// a caller sets on them. Raises the system's invalid-parameter error, the
// refusal of a palette mode a writer does not handle, when AOptions are in
// "Custom". Writers call it before converting.
void CheckDestNoCustomPalette(const TCvDestEngineOptions& AOptions);
// Bits a pixel needs for ACount colours (1 below 3 colours, 8 above 128).
int32_t BitsForColorCount(int32_t ACount);

// The locale's comparison of two names with letter case ignored: below 0,
// 0 or above 0 as A sorts before, with or after B. Orders platforms,
// palette names and picture files alike.
int CompareTextIgnoringCase(const std::string& A, const std::string& B);
