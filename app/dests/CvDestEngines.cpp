/*
 * Keeps the writer registry and the helpers the writers share. Each writer class is described by a
 * TCvDestEngineClass that builds one prototype from its factory and answers the class's questions
 * through it. RegisterDestEngine files these descriptors by platform and mode name in one static
 * EngineList. Option-panel makers sit in a separate static map that is keyed by descriptor.
 * InitializeDestEngines must run before any other registration so that the "Common" writers get
 * platform 0, which Sort never moves.
 */
#include "app/dests/CvDestEngines.h"

#include <map>

#include <cctype>
#include <cstdio>
#include <locale>

#include "app/dests/CvCommonEngines.h"
// Only for the readers' load limit, which the writers' files must stay under.
#include "app/sources/CvSourceEngines.h"
#include "core/CvBitmap.h"
#include "core/CvExceptions.h"
#include "core/CvStream.h"

TCvDestEngine::~TCvDestEngine() = default;

TCvDestEngineUI* TCvDestEngine::CreateUI(QWidget*, TCvDestEngineOptions*) { return nullptr; }

namespace {
// A function-local static, so the map exists on first use, whatever order registrations run in at
// start-up.
std::map<const TCvDestEngineClass*, TCvDestEngineUIFactory>& UIFactories() {
  static std::map<const TCvDestEngineClass*, TCvDestEngineUIFactory> LFactories;
  return LFactories;
}
}  // namespace

// A null class is ignored, and a null factory removes the entry, so a later FindDestEngineUI
// returns null for that class.
void RegisterDestEngineUI(const TCvDestEngineClass* AClass, TCvDestEngineUIFactory AFactory) {
  if (!AClass) return;
  if (AFactory)
    UIFactories()[AClass] = AFactory;
  else
    UIFactories().erase(AClass);
}

TCvDestEngineUIFactory FindDestEngineUI(const TCvDestEngineClass* AClass) {
  const auto it = UIFactories().find(AClass);
  return it == UIFactories().end() ? nullptr : it->second;
}

std::unique_ptr<TCvDestEngineOptions> TCvDestEngine::CreateOptions() { return TCvDestEngineOptions::Create(); }

// The prototype is built once here and lives as long as the descriptor, so every class query goes
// through this single instance. A null factory, or a factory that returns null, raises an internal
// error.
TCvDestEngineClass::TCvDestEngineClass(TFactory AFactory) : FFactory(AFactory) {
  if (!FFactory) RaiseInternalError();
  FPrototype = FFactory();
  if (!FPrototype) RaiseInternalError();
}

// ---------------------------------------------------------------------------
// Registry

void TCvDestSubTypes::Add(std::string AModeName, const TCvDestEngineClass* AClass) {
  FItems.emplace_back(std::move(AModeName), AClass);
}

const std::pair<std::string, const TCvDestEngineClass*>& TCvDestSubTypes::Item(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) RaiseInternalError();
  return FItems[size_t(AIndex)];
}

void TCvDestEngineList::Add(const TCvDestEngineClass* AClass) {
  try {
    if (!AClass) RaiseInternalError();
    const std::string platform = AClass->GetPlatformName();
    std::string mode = AClass->GetModeName();
    // Platforms are matched by exact text, so "ZX" and "zx" become two separate platforms.
    const int32_t index = IndexOfPlatform(platform);
    if (index >= 0) {
      FPlatforms[size_t(index)].second->Add(std::move(mode), AClass);
    } else {
      auto subTypes = std::make_unique<TCvDestSubTypes>();
      subTypes->Add(std::move(mode), AClass);
      FPlatforms.emplace_back(platform, std::move(subTypes));
    }
  } catch (const std::exception&) {
    // A class that cannot name itself is simply not offered.
  }
}

// Each byte is lower-cased first and the results are compared with the global locale's collate
// facet, so "ZX" against "amiga" compares as "zx" against "amiga" and comes out positive.
int CompareTextIgnoringCase(const std::string& A, const std::string& B) {
  auto fold = [](std::string S) {
    for (char& c : S) c = char(std::tolower(static_cast<unsigned char>(c)));
    return S;
  };
  const std::string a = fold(A), b = fold(B);
  const auto& collate = std::use_facet<std::collate<char>>(std::locale());
  return collate.compare(a.data(), a.data() + a.size(), b.data(), b.data() + b.size());
}

// The loop starts at i = 1, so index 0 is never swapped, and with two or fewer platforms nothing
// moves. Only a strictly greater pair is swapped. For example, Common, ZX, amiga, Atari becomes
// Common, amiga, ZX, Atari and then Common, amiga, Atari, ZX in the first pass, and the second
// pass changes nothing.
void TCvDestEngineList::Sort() {
  // Platform 0 ("Common") stays first; a bubble sort keeps equal names in order.
  bool moved = true;
  while (moved) {
    moved = false;
    for (size_t i = 1; i + 1 < FPlatforms.size(); ++i) {
      if (CompareTextIgnoringCase(FPlatforms[i].first, FPlatforms[i + 1].first) > 0) {
        std::swap(FPlatforms[i], FPlatforms[i + 1]);
        moved = true;
      }
    }
  }
}

const std::string& TCvDestEngineList::Platforms(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) RaiseInternalError();
  return FPlatforms[size_t(AIndex)].first;
}

const TCvDestSubTypes* TCvDestEngineList::GetSubTypes(int32_t APlatformIndex) const {
  if (APlatformIndex < 0 || APlatformIndex >= Count()) RaiseInternalError();
  return FPlatforms[size_t(APlatformIndex)].second.get();
}

int32_t TCvDestEngineList::IndexOfPlatform(const std::string& AName) const {
  for (size_t i = 0; i < FPlatforms.size(); ++i)
    if (FPlatforms[i].first == AName) return int32_t(i);
  return -1;
}

TCvDestEngineList& EngineList() {
  static TCvDestEngineList LList;
  return LList;
}

void RegisterDestEngine(const TCvDestEngineClass* AClass) { EngineList().Add(AClass); }

void InitializeDestEngines() {
  // The registry is cleared first so that running start-up again does not file every class a
  // second time.
  EngineList().Clear();
  RegisterCommonEngines();
}

// ---------------------------------------------------------------------------
// Names

void CheckDestPictureSize(const std::string& AWhat, int32_t AWidth, int32_t AHeight, int32_t AMaxWidth,
                          int32_t AMaxHeight) {
  // Both bounds are inclusive: with a 256 x 192 limit, 256 x 192 passes, while 257 x 192 or 0 x 1
  // raise.
  if (AWidth >= 1 && AHeight >= 1 && AWidth <= AMaxWidth && AHeight <= AMaxHeight) return;
  throw Exception(AWhat + " is 1 to " + std::to_string(AMaxWidth) + " pixels wide and 1 to " +
                  std::to_string(AMaxHeight) + " high; this one is " + std::to_string(AWidth) + " x " +
                  std::to_string(AHeight) + ".");
}

void CheckDestPreviewSize(const std::string& AWhat, const TBitmap32& ABitmap32,
                          const TCvDestEngineOptions& AOptions) {
  const uint64_t largest = AOptions.GetMaxSize();
  // The low half of the packed maximum is passed as the maximum width and the high half as the
  // maximum height.
  CheckDestPictureSize(AWhat, ABitmap32.Width(), ABitmap32.Height(), CvPairLow(largest), CvPairHigh(largest));
}

void CheckDestFileSize(const std::string& AWhat, int32_t AWidth, int32_t AHeight, int64_t AFileSize) {
  // A file size exactly equal to the limit is refused too.
  if (AFileSize < CvMaxLoadSourceSize) return;
  throw Exception(AWhat + " opens only below " + std::to_string(CvMaxLoadSourceSize) + " bytes (10 MiB); this one, " +
                  std::to_string(AWidth) + " x " + std::to_string(AHeight) + ", would be " +
                  std::to_string(AFileSize) + " bytes.");
}

void CheckDestNoCustomPalette(const TCvDestEngineOptions& AOptions) {
  if (AOptions.PaletteMode() == TCvPaletteMode::pmCustom) RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
}

std::string ColorName(const TCvStdRGBColor& AColor) {
  const uint8_t r = AColor.R, g = AColor.G, b = AColor.B;
  // Three red levels count as red, and the same levels with full blue count as magenta. Green
  // accepts red levels 0x00, 0x90 and 0xC0 but not 0xFF, because 0xFF with full green and no blue
  // is yellow.
  const bool redLevel = r == 0x90 || r == 0xC0 || r == 0xFF;
  if (r == 0x00 && g == 0x00 && b == 0x00) return "Black";
  if (r == 0x00 && g == 0x00 && b == 0xFF) return "Blue";
  if (redLevel && g == 0x00 && b == 0x00) return "Red";
  if (redLevel && g == 0x00 && b == 0xFF) return "Magenta";
  if ((r == 0x00 || r == 0x90 || r == 0xC0) && g == 0xFF && b == 0x00) return "Green";
  if (r == 0x00 && g == 0xFF && b == 0xFF) return "Cyan";
  if (r == 0xFF && g == 0xFF && b == 0x00) return "Yellow";
  if (r == 0xFF && g == 0xFF && b == 0xFF) return "White";
  // Eight bytes hold the six hex digits plus the terminator, so 0x12, 0x34, 0x56 gives "123456".
  char text[8];
  std::snprintf(text, sizeof(text), "%02X%02X%02X", r, g, b);
  return text;
}

// Returns the smallest bit count whose power of two reaches ACount, so 5 colours need 3 bits.
// Counts below 3, including 0 and negative counts, give 1, and anything above 128 is capped at 8.
int32_t BitsForColorCount(int32_t ACount) {
  if (ACount < 3) return 1;
  if (ACount <= 4) return 2;
  if (ACount <= 8) return 3;
  if (ACount <= 16) return 4;
  if (ACount <= 32) return 5;
  if (ACount <= 64) return 6;
  if (ACount <= 128) return 7;
  return 8;
}
