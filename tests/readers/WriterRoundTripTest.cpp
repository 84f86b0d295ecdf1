// Every mode of the writer registry against the reader registry. At its
// native size each file a mode writes is saved, found by the readers'
// detection and reopened at the size of the preview, with the preview's
// colours, and every reader that takes it loads it (a reader's fault at
// the real size shows here under the sanitizers, not only at the small
// sizes of its own tests). At 0 x 0 and one pixel past its largest size a
// mode either refuses in words or writes files its readers reopen at that
// size. One test case per platform, so that the shares of the test program
// spread the conversions.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <typeindex>
#include <vector>

#include <unistd.h>

#include "app/dests/CvDestEngines.h"
#include "app/sources/CvSourceEngines.h"
#include "core/CvExceptions.h"
#include "core/CvStream.h"
#include "platforms/CvPlatforms.h"

namespace fs = std::filesystem;

namespace {

void RegisterWriters() {
  static const bool registered = [] {
    InitializeDestEngines();
    RegisterPlatformDestEngines();
    return true;
  }();
  (void)registered;
}

// The readers, unless another test of the program has registered them.
void RegisterWritersAndReaders() {
  RegisterWriters();
  if (SourceEngineRegistry().empty()) RegisterPlatformSourceEngines();
}

std::vector<std::string> PlatformNames() {
  RegisterWriters();
  std::vector<std::string> names;
  for (int32_t p = 0; p < EngineList().Count(); ++p) names.push_back(EngineList().Platforms(p));
  return names;
}

struct TModeName {
  const char* Platform;
  const char* Mode;
};

bool Listed(const std::vector<TModeName>& AList, const std::string& APlatform, const std::string& AMode) {
  return std::any_of(AList.begin(), AList.end(),
                     [&](const TModeName& A) { return APlatform == A.Platform && (!*A.Mode || AMode == A.Mode); });
}

// Modes that make a preview and picture exports only: no native file.
const std::vector<TModeName> PreviewOnly = {
    {"Common", ""},       {"ATM Turbo", "320x200x4"}, {"BBC Micro", "1 320x256x2 PCHG2"},
    {"Pico-8", ""},       {"IBM", ""},                {"Soyuz Neon", ""},
};

// Files that by design show other colours than the preview: the two-frame
// screens, whose preview mixes the frames its own way; the Corvette writer
// previews the bright half of its palette and its readers show the dark
// half; Amstrad CPC mode 2 previews black and white while the file holds
// inks 0 and 26; the EleMeNt ZX screen opens first with the plain Spectrum
// colours. The Vector-06C files open with other levels than the preview.
const std::vector<TModeName> OtherColors = {
    {"ZX Spectrum", "256x384x4@2 Interlaced v2"},
    {"ZX Spectrum", "256x192x4@2 Gigascreen"},
    {"ZX Spectrum", "256x192x4@2 MultiGigascreen 8x4"},
    {"ZX Spectrum", "256x192x4@2 MultiGigascreen 8x2"},
    {"ZX Spectrum", "256x192x4@2 MultiGigascreen 8x1 (16)"},
    {"ZX Spectrum", "256x192x4@2 MultiGigascreen 8x1 (32)"},
    {"EleMeNt ZX/MB03+", "256x192x4"},
    {"Amstrad CPC", "2 640x200x1"},
    {"Amstrad CPC", "2 768x272x1 overscan"},
    {"Amstrad CPC", "B0 192x272x8"},
    {"Corvette", ""},
    {"Vector-06C", ""},
};

// Files of another size than the preview: the interlaced Spectrum file
// whose preview is twice as wide, the TI-99 64-column picture kept in a
// whole 256 x 192 screen, and each field of the SAM Coupé interlaced pair.
struct TOtherSize {
  const char* Platform;
  const char* Mode;
  const char* Extension;
  int32_t Width, Height;
};
const std::vector<TOtherSize> OtherSizes = {
    {"ZX Spectrum", "256x384x4@2 Interlaced v2", "lce", 256, 384},
    {"TI-99/4A", "9918A 64x192x4", "TIAP", 256, 192},
    {"SAM Coupé", "4 256x384x4 Interlaced", "odd.ss4", 256, 192},
};

// A colour gradient of AWidth x AHeight, as a small gradient picture resized
// to that size would be.
TBitmap32 Gradient(int32_t AWidth, int32_t AHeight) {
  TBitmap32 picture(AWidth, AHeight);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x)
      picture.SetPixel(x, y,
                       CvColor32(uint8_t(x * 255 / std::max(1, AWidth - 1)), uint8_t(y * 255 / std::max(1, AHeight - 1)),
                                 uint8_t((x + y) * 255 / std::max(1, AWidth + AHeight - 2))));
  return picture;
}

struct TConversion {
  std::unique_ptr<TCvStreamList> Streams;
  std::unique_ptr<TCvBitmap> Preview;
};

// AOptions' picture through AClass; the search for the best palette
// ("bruteforce") is left out, as it costs minutes under the sanitizers and
// writes the same kind of file as the plain bright palette.
TConversion Convert(const TCvDestEngineClass& AClass, TCvDestEngineOptions& AOptions) {
  if (AOptions.PaletteMode() == TCvPaletteMode::pmColorBrightBruteforce) {
    AOptions.BeginUpdate();
    AOptions.SetPaletteMode(TCvPaletteMode::pmColorBright);
    AOptions.EndUpdate();
  }
  const TBitmap32 picture = Gradient(AOptions.GetWidth(), AOptions.GetHeight());
  const std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  TConversion conversion;
  conversion.Preview =
      AClass.Convert(&cancel, picture, nullptr, nullptr, &AOptions, &progress, conversion.Streams);
  return conversion;
}

bool SameColors(const TCvBitmap& A, const TCvBitmap& B) {
  for (int32_t y = 0; y < A.Height(); ++y)
    for (int32_t x = 0; x < A.Width(); ++x)
      if (!(A.GetStdRGB(x, y) == B.GetStdRGB(x, y))) return false;
  return true;
}

// A fresh folder for the files of one test, removed at its end.
class TSaveFolder {
public:
  TSaveFolder()
      : FPath(fs::temp_directory_path() /
              ("cv_writers_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name())) {}
  ~TSaveFolder() { fs::remove_all(FPath); }
  // AStream and its companions saved as "pic" in an emptied folder.
  fs::path Save(TCvStream& AStream) const {
    fs::remove_all(FPath);
    fs::create_directories(FPath);
    const fs::path path = FPath / ("pic." + AStream.Extension());
    SaveStreamTree(AStream, path);
    return path;
  }

private:
  fs::path FPath;
};

// Opens APath through the reader registry; every reader offered loads it or
// raises a clear error, and one of them shows AWidth x AHeight (with
// APreview's colours when given). The number of readers that did.
int32_t ReopenedAt(const fs::path& APath, int32_t AWidth, int32_t AHeight, const TCvBitmap* APreview) {
  std::unique_ptr<TCvFileLoadSource> source;
  std::unique_ptr<TCvSourceEngineList> engines;
  try {
    engines = FindNativeEngines(APath, source);
  } catch (const Exception& e) {
    ADD_FAILURE() << "no reader opens it: " << e.Message();
    return 0;
  }
  int32_t matches = 0;
  std::set<std::type_index> tried;  // a reader registered twice loads once
  for (int32_t i = 0; i < engines->GetCount(); ++i) {
    TCvSourceEngine& engine = *engines->GetEngine(i);
    if (!tried.insert(std::type_index(typeid(engine))).second) continue;
    try {
      const std::unique_ptr<TCvBitmap> bitmap = engine.Load();
      if (bitmap && bitmap->Width() == AWidth && bitmap->Height() == AHeight &&
          (!APreview || SameColors(*APreview, *bitmap)))
        ++matches;
    } catch (const Exception& e) {
      EXPECT_NE(e.Message(), "Internal error") << engine.GetDescription();
    }
  }
  return matches;
}

std::string CaseName(const ::testing::TestParamInfo<std::string>& AInfo) {
  std::string name = std::to_string(AInfo.index) + "_";
  for (const char c : AInfo.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

class WriterRoundTrip : public ::testing::TestWithParam<std::string> {
protected:
  void SetUp() override { RegisterWritersAndReaders(); }
  const TCvDestSubTypes& Modes() const { return *EngineList().GetSubTypes(EngineList().IndexOfPlatform(GetParam())); }
};

TEST_P(WriterRoundTrip, EveryModeReopensAtItsNativeSize) {
  const std::string& platform = GetParam();
  const TSaveFolder folder;
  for (int32_t m = 0; m < Modes().Count(); ++m) {
    const std::string mode = Modes().Strings(m);
    SCOPED_TRACE(platform + " | " + mode);
    const TCvDestEngineClass& engineClass = *Modes().GetEngineClass(m);
    std::unique_ptr<TCvDestEngineOptions> options = engineClass.Create()->CreateOptions();
    // A mode of any size takes the source's size; here one that is no
    // machine's screen (a SymbOS file of 320 x 200 opens in the Amstrad
    // CPC's colours).
    if (options->GetWidth() == 0 || options->GetHeight() == 0) {
      options->BeginUpdate();
      options->SetWidth(300);
      options->SetHeight(200);
      options->EndUpdate();
    }
    TConversion conversion = Convert(engineClass, *options);
    ASSERT_NE(conversion.Preview, nullptr);
    const int32_t count = conversion.Streams ? conversion.Streams->Count() : 0;
    if (Listed(PreviewOnly, platform, mode)) {
      EXPECT_EQ(count, 0) << "a mode listed as writing no native file writes one";
      continue;
    }
    ASSERT_GT(count, 0) << "no native file";
    for (int32_t s = 0; s < count; ++s) {
      TCvStream& stream = *conversion.Streams->GetStream(s);
      SCOPED_TRACE("." + stream.Extension());
      int32_t width = conversion.Preview->Width(), height = conversion.Preview->Height();
      for (const TOtherSize& other : OtherSizes)
        if (platform == other.Platform && mode == other.Mode && stream.Extension() == other.Extension) {
          width = other.Width;
          height = other.Height;
        }
      const bool sameColors = !Listed(OtherColors, platform, mode) && width == conversion.Preview->Width() &&
                              height == conversion.Preview->Height();
      EXPECT_GT(ReopenedAt(folder.Save(stream), width, height, sameColors ? conversion.Preview.get() : nullptr), 0)
          << "no reader shows it at " << width << " x " << height << (sameColors ? " with the preview's colours" : "");
    }
  }
}

TEST_P(WriterRoundTrip, SizesOutsideItsRangeAreRefusedOrReopened) {
  const std::string& platform = GetParam();
  const TSaveFolder folder;
  for (int32_t m = 0; m < Modes().Count(); ++m) {
    const std::string mode = Modes().Strings(m);
    const TCvDestEngineClass& engineClass = *Modes().GetEngineClass(m);
    const std::unique_ptr<TCvDestEngineOptions> defaults = engineClass.Create()->CreateOptions();
    const int32_t nativeWidth = defaults->GetWidth(), nativeHeight = defaults->GetHeight();
    const int32_t maxWidth = CvPairLow(defaults->GetMaxSize()), maxHeight = CvPairHigh(defaults->GetMaxSize());
    const int32_t minWidth = CvPairLow(defaults->GetMinSize()), minHeight = CvPairHigh(defaults->GetMinSize());
    // A mode of one size converts at it whatever is asked: the native test
    // covers it.
    defaults->BeginUpdate();
    defaults->SetWidth(nativeWidth + 16);
    defaults->SetHeight(nativeHeight + 16);
    defaults->EndUpdate();
    if (defaults->GetWidth() == nativeWidth && defaults->GetHeight() == nativeHeight) continue;
    // Nothing, and one pixel past the largest width and height, each with
    // the smallest other side (no format limits one side by the other).
    for (const auto& [askedWidth, askedHeight] :
         {std::pair{0, 0}, std::pair{maxWidth + 1, minHeight}, std::pair{minWidth, maxHeight + 1}}) {
      SCOPED_TRACE(platform + " | " + mode + " at " + std::to_string(askedWidth) + " x " +
                   std::to_string(askedHeight));
      std::unique_ptr<TCvDestEngineOptions> options = engineClass.Create()->CreateOptions();
      options->BeginUpdate();
      options->SetWidth(askedWidth);
      options->SetHeight(askedHeight);
      options->EndUpdate();
      TConversion conversion;
      try {
        conversion = Convert(engineClass, *options);
      } catch (const Exception& e) {
        EXPECT_NE(e.Message(), "Internal error");
        continue;
      }
      ASSERT_NE(conversion.Preview, nullptr);
      const int32_t count = conversion.Streams ? conversion.Streams->Count() : 0;
      for (int32_t s = 0; s < count; ++s) {
        TCvStream& stream = *conversion.Streams->GetStream(s);
        SCOPED_TRACE("." + stream.Extension());
        EXPECT_GT(ReopenedAt(folder.Save(stream), options->GetWidth(), options->GetHeight(), nullptr), 0)
            << "no reader shows it at " << options->GetWidth() << " x " << options->GetHeight();
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Registry, WriterRoundTrip, ::testing::ValuesIn(PlatformNames()), CaseName);

}  // namespace
