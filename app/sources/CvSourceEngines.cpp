// The reader contract, the registry and the ranking of candidates.
#include "app/sources/CvSourceEngines.h"

#include <algorithm>

namespace {

// A function-local static is built on first use, so registrations from other files' start-up code
// always find it constructed.
TCvSourceEngineClassList& Registry() {
  static TCvSourceEngineClassList registry;
  return registry;
}

}  // namespace

void RegisterSourceEngine(TCvSourceEngineClass AClass) {
  // Both callbacks are required; MatchEngines calls them without checking.
  if (!AClass.Detect || !AClass.Create) RaiseInternalError();
  Registry().push_back(std::move(AClass));
}

const TCvSourceEngineClassList& SourceEngineRegistry() { return Registry(); }

// ---------------------------------------------------------------------------

void TCvColorCycleTable::Add(int32_t ALow, int32_t AHigh, bool AReverse, int32_t ARate) {
  // Ranges beyond Capacity are dropped without notice.
  if (Count >= Capacity) return;
  Entries[size_t(Count)] = TCvColorCycle{ALow, AHigh, AReverse, ARate};
  ++Count;
}

// ---------------------------------------------------------------------------

TCvSourceEngine::TCvSourceEngine(TCvLoadSource& ASource)
    : FSource(&ASource), FName(ASource.Name()), FPalette(std::make_unique<TCvPalette256>()) {
  // Every engine starts out allowing the 1:1 pixel aspect.
  FPixelAspects.set(size_t(TCvPixelAspect::pa1x1));
}

TCvSourceEngine::~TCvSourceEngine() = default;

// The base declines every file.
TCvDetectResult TCvSourceEngine::Detect(TCvLoadSource&) { return {}; }

std::unique_ptr<TCvBitmap> TCvSourceEngine::Load() { return nullptr; }

void TCvSourceEngine::SelectPaletteVariant(int32_t, TCvPalette256*) {}

void TCvSourceEngine::SetDetectResult(TCvDetectResult AValue) {
  FDetectResult = AValue;
  // Priority is cached so that Sort can compare it directly.
  FPriority = AValue.Priority();
}

// ---------------------------------------------------------------------------

TCvSourceEngineList::~TCvSourceEngineList() {
  while (!FEngines.empty()) FEngines.pop_back();
}

void TCvSourceEngineList::Add(std::unique_ptr<TCvSourceEngine> AEngine) {
  if (!AEngine) RaiseInternalError();
  FEngines.push_back(std::move(AEngine));
}

TCvSourceEngine* TCvSourceEngineList::GetEngine(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= GetCount()) RaiseInternalError();
  return FEngines[size_t(AIndex)].get();
}

void TCvSourceEngineList::Sort() {
  // stable_sort keeps registration order among equals: two engines with content and extension (12)
  // stay in registry order, ahead of one with the extension only (4).
  std::stable_sort(FEngines.begin(), FEngines.end(),
                   [](const auto& A, const auto& B) { return A->Priority() > B->Priority(); });
}

// ---------------------------------------------------------------------------

std::unique_ptr<TCvSourceEngineList> TCvLoadSource::MatchEngines(const TCvSourceEngineClassList& AClassList) {
  auto result = std::make_unique<TCvSourceEngineList>();
  for (const TCvSourceEngineClass& engineClass : AClassList) {
    // A reader that cannot cope with the file, in whatever way, is simply no
    // candidate; nothing is reported.
    TCvDetectResult detected;
    try {
      detected = engineClass.Detect(*this);
    } catch (...) {
      continue;
    }
    if (detected.Empty()) continue;
    try {
      std::unique_ptr<TCvSourceEngine> engine = engineClass.Create(*this);
      // A factory that returns null is skipped like one that raises.
      if (!engine) continue;
      // Set before Add so that Sort sees the priority.
      engine->SetDetectResult(detected);
      result->Add(std::move(engine));
    } catch (...) {
      continue;
    }
  }
  result->Sort();
  return result;
}

// ---------------------------------------------------------------------------

TCvSourceEngineWithSubEngine::~TCvSourceEngineWithSubEngine() {
  // The inner engine reads the inner source: free it first.
  FInnerEngine.reset();
  // The source goes only after the engine that reads its bytes.
  FInnerSource.reset();
}

void TCvSourceEngineWithSubEngine::AfterConstruction() {
  TCvSourceEngine::AfterConstruction();
  // The deriving constructor must have created the inner engine by now.
  if (!FInnerEngine) RaiseInternalError();
  const TCvSourceEngine& inner = *FInnerEngine;
  FDefaultExtension = inner.FDefaultExtension;
  FPlatformName = inner.FPlatformName;
  FFormatName = inner.FFormatName;
  FSuffix = inner.FSuffix;
  FAuthor = inner.FAuthor;
  FComment = inner.FComment;
  FCommentBlock = inner.FCommentBlock;
  FDetails = inner.FDetails;
  FWidth = inner.FWidth;
  FHeight = inner.FHeight;
  FBits = inner.FBits;
  FFrameCount = inner.FFrameCount;
  FHasColorCycling = inner.FHasColorCycling;
  FColorCycles = inner.FColorCycles;
  FPixelAspects = inner.FPixelAspects;
  FDefaultPixelAspect = inner.FDefaultPixelAspect;
  FPaletteTypes = inner.FPaletteTypes;
  FPaletteType = inner.FPaletteType;
  // A shared_ptr copy: both engines use the same variant list.
  FPaletteVariants = inner.FPaletteVariants;
  FPaletteVariant = inner.FPaletteVariant;
  FCalculations = inner.FCalculations;
  FCalculation = inner.FCalculation;
}

std::unique_ptr<TCvBitmap> TCvSourceEngineWithSubEngine::Load() {
  if (!FInnerEngine) RaiseInternalError();
  TCvSourceEngine& inner = *FInnerEngine;
  // The choices made on the outer engine are pushed down before every inner Load.
  inner.FPaletteType = FPaletteType;
  inner.FPaletteVariant = FPaletteVariant;
  inner.FCalculation = FCalculation;
  std::unique_ptr<TCvBitmap> result = inner.Load();
  // Palette is copied back after Load, since the inner engine rebuilds its own.
  FPalette->Assign(inner.FPalette.get());
  // The inner Load may lay its palette out anew (two columns for black and
  // white, n for an n x n mix); the palette shown here must match.
  FPaletteColumns = inner.FPaletteColumns;
  return result;
}

void TCvSourceEngineWithSubEngine::SelectPaletteVariant(int32_t AIndex, TCvPalette256* APalette) {
  if (!FInnerEngine) RaiseInternalError();
  TCvSourceEngine& inner = *FInnerEngine;
  // Palette type and calculation are passed down; the variant comes in as AIndex.
  inner.FPaletteType = FPaletteType;
  inner.FCalculation = FCalculation;
  inner.SelectPaletteVariant(AIndex, APalette);
}
