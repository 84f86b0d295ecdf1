// Every mode of the writer registry against the reader registry. At its
// native size each file a mode writes is saved, found by the readers'
// detection and reopened at the size of the preview, with the preview's
// colours, and every reader that takes it loads it (a reader's fault at
// the real size shows here under the sanitizers, not only at the small
// sizes of its own tests). A mode that takes a size refuses 0 x 0, and a
// side of 0 beside one it takes, in words before converting; one pixel past its largest size it either refuses in
// words or writes files its readers reopen at that size; at the limits of
// its files (header fields, the readers' load limit) a writer reopens the
// largest size and refuses the next in words, before converting. Palette
// mode "Custom", which any caller of the options can set whether the mode's
// panel offers it or not, converts or is refused in words before
// converting. One test case per mode: the modes of one platform took up to
// a minute together under the sanitizers, and the shares of the test
// program spread small cases evenly. The registry is walked once more on
// its own, apart from the list the cases are made from, so that a mode
// left out of the cases or of the limits shows as missing rather than
// passing untried.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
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

// One mode of the writer registry: its platform and its place among the
// platform's modes.
struct TWriterMode {
  std::string Platform, Mode;
  int32_t Index;
};

void PrintTo(const TWriterMode& AMode, std::ostream* AOut) { *AOut << AMode.Platform << " | " << AMode.Mode; }

std::vector<TWriterMode> WriterModes() {
  RegisterWriters();
  std::vector<TWriterMode> modes;
  for (int32_t p = 0; p < EngineList().Count(); ++p) {
    const TCvDestSubTypes& subTypes = *EngineList().GetSubTypes(p);
    for (int32_t m = 0; m < subTypes.Count(); ++m) modes.push_back({EngineList().Platforms(p), subTypes.Strings(m), m});
  }
  return modes;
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

// The limits of a writer's files, as sizes on each side of them: each size
// of Reopens (one side at a limit, the other as short as the mode's files
// allow, so that it converts quickly) is converted, writes a native file and
// reopens at that size; each size of Refused is refused in words before
// anything is converted. Modes "" is every mode of the platform. No native
// file of 10 MiB (10485760 bytes) or more is opened, so a file of that size
// is refused.
struct TWriterLimits {
  const char* Platform;
  std::vector<const char*> Modes;
  std::vector<std::pair<int32_t, int32_t>> Reopens, Refused;
};
const std::vector<TWriterLimits> WriterLimits = {
    // The writers' own limit: 512 x 512.
    {"ZX Evolution", {""}, {{512, 2}, {4, 512}}, {{513, 2}, {4, 513}, {4096, 4096}}},
    // The files are parts of the 256 x 256 screen.
    {"Vector-06C", {"256x256x4"}, {{256, 8}, {8, 256}}, {{257, 8}, {8, 257}, {4096, 4096}}},
    // PIC files: 16-bit words of height, bytes a line, and width (mode 8:
    // twice the width); 10 + height x bytes a line long: 10 + 640 x 16384
    // = 10485770 (QL 4 and 8 at their widest), 10 + 13981 x 750 = 10485760.
    {"Sinclair QL", {"QL 4 512x256x2"}, {{65535, 2}, {4, 65535}}, {{65536, 2}, {4, 65536}, {65535, 640}}},
    {"Sinclair QL", {"QL 8 256x256x3"}, {{32767, 2}, {4, 65535}}, {{32768, 2}, {4, 65536}, {32767, 640}}},
    {"Sinclair QL", {"GD2 16"}, {{65535, 2}, {4, 65535}}, {{65536, 2}, {4, 65536}, {750, 13981}, {4096, 4096}}},
    {"Sinclair QL",
     {"GD2 32", "GD2 33"},
     {{32767, 2}, {4, 65535}},
     {{32768, 2}, {4, 65536}, {375, 13981}, {4096, 4096}}},
    // G9B files: the reader takes sides up to 8000; 16 + 3 x palette
    // entries + the raw data long (the compressed form only when shorter):
    // 28 + 5243 x 2000, 64 + 2622 x 4000, 208 + 5674 x 1848 = 10485760,
    // 16 + 4096 x 2560 and 16 + 2 x 4096 x 1280 reach 10 MiB. At 4096 x
    // 4096 the 8-bit data also passes the header's 24-bit size.
    {"MSX V9990 VDP", {"BP2 256x212x2"}, {{8000, 2}, {4, 8000}}, {{8001, 2}, {4, 8001}, {8000, 5243}}},
    {"MSX V9990 VDP", {"BP4 256x212x4"}, {{8000, 2}, {4, 8000}}, {{8001, 2}, {4, 8001}, {8000, 2622}}},
    {"MSX V9990 VDP",
     {"BP6 256x212x6"},
     {{8000, 2}, {4, 8000}},
     {{8001, 2}, {4, 8001}, {5674, 1848}, {4096, 4096}}},
    {"MSX V9990 VDP",
     {"BD8 256x212x8", "BYJK 256x212x8", "BYUV 256x212x8"},
     {{8000, 2}, {4, 8000}},
     {{8001, 2}, {4, 8001}, {4096, 2560}, {4096, 4096}}},
    {"MSX V9990 VDP",
     {"BD16 256x212x16"},
     {{8000, 2}, {4, 8000}},
     {{8001, 2}, {4, 8001}, {4096, 1280}, {4096, 4096}}},
    // The GL reader takes sides up to 8000; the MAG header ends lines and
    // columns in 16-bit words, and a YJK code counts as two MAG pixels.
    // At the load limit: 8000 x 1310 (Screens 8, 10 and 12), whose GL file
    // fits but whose MAG file of a noisy picture would not (10480000 pixel
    // bytes and 327500 flag bytes); the other sizes fill 10 MiB with their
    // pixel bytes alone. At an odd width Screen 6 writes no MAG file: at
    // 7799 x 5378 its GL file is 10485760 bytes with its 4-byte header.
    {"MSX", {"5 256x212x4", "7 512x212x4"}, {{8000, 2}, {4, 8000}}, {{8001, 2}, {4, 8001}, {8000, 2622}}},
    {"MSX", {"6 512x212x2"}, {{8000, 2}, {4, 8000}}, {{8001, 2}, {4, 8001}, {7999, 5244}, {7799, 5378}}},
    {"MSX",
     {"8 256x212x8", "10 256x212x12", "12 256x212x15"},
     {{8000, 2}, {4, 8000}},
     {{8001, 2}, {4, 8001}, {8000, 1310}, {4096, 4096}}},
    {"MSX",
     {"5 256x424x4 Interlaced", "7 512x424x4 Interlaced"},
     {{65535, 2}, {4, 65534}},
     {{65536, 2}, {4, 65536}, {8000, 2622}}},
    {"MSX", {"6 512x424x2 Interlaced"}, {{65534, 2}, {4, 65534}}, {{65536, 2}, {4, 65536}, {8000, 5244}}},
    {"MSX",
     {"8 256x424x8 Interlaced"},
     {{65535, 2}, {4, 65534}},
     {{65536, 2}, {4, 65536}, {8000, 1312}, {4096, 4096}}},
    {"MSX",
     {"10 256x424x12 Interlaced", "12 256x424x15 Interlaced"},
     {{32768, 2}, {4, 65534}},
     {{32769, 2}, {4, 65536}, {8000, 1312}, {4096, 4096}}},
    // Files whose limits are the options' largest size, far from 10 MiB:
    // the largest reopens and one past it is refused in words (the ATM
    // Turbo and DVK widths go in cells of 8 and 4 pixels).
    {"Amiga OCS", {""}, {{2048, 2}, {4, 2048}}, {{2049, 2}, {4, 2049}}},
    {"Amiga ECS", {""}, {{2048, 2}, {4, 2048}}, {{2049, 2}, {4, 2049}}},
    {"Amiga AGA", {""}, {{2048, 2}, {4, 2048}}, {{2049, 2}, {4, 2049}}},
    {"ATM Turbo", {"640x200x4"}, {{1024, 2}, {8, 255}}, {{1032, 2}, {8, 256}}},
    {"Corvette", {""}, {{512, 2}, {4, 256}}, {{513, 2}, {4, 257}}},
    {"DVK KCGD", {""}, {{400, 2}, {4, 240}}, {{404, 2}, {4, 241}}},
    {"UKNC", {""}, {{640, 2}, {4, 288}}, {{641, 2}, {4, 289}}},
};

// Modes that take a size and have no limits above. Their writers take
// sizes past the options' largest, up to the 16-bit sides of their headers
// (the SymbOS file: any number of tiles), but do not yet refuse a file of
// 10 MiB or more, which no reader opens: the Profi file from 65535 x 640,
// the KR-04 files from 65535 x 320 (two frames of two bits a pixel) to
// 65535 x 1280 (one frame of one bit), the SymbOS file from 4096 x 5120 in
// 16 colours. Rows that stopped short of those sizes would hide that, so
// each gets its row once its writer refuses them in words.
const std::vector<TModeName> LimitsUntabled = {
    {"Profi", ""},
    {"Elektronika KR-04", ""},
    {"SymbOS", "Common"},
};

const TWriterLimits* FindLimits(const std::string& APlatform, const std::string& AMode) {
  for (const TWriterLimits& limits : WriterLimits)
    for (const char* mode : limits.Modes)
      if (APlatform == limits.Platform && (!*mode || AMode == mode)) return &limits;
  return nullptr;
}

// Whether AClass's options keep a size other than the mode's native one; a
// mode of one size converts at it whatever is asked.
bool TakesASize(const TCvDestEngineClass& AClass) {
  const std::unique_ptr<TCvDestEngineOptions> options = AClass.Create()->CreateOptions();
  const int32_t nativeWidth = options->GetWidth(), nativeHeight = options->GetHeight();
  options->BeginUpdate();
  options->SetWidth(nativeWidth + 16);
  options->SetHeight(nativeHeight + 16);
  options->EndUpdate();
  return options->GetWidth() != nativeWidth || options->GetHeight() != nativeHeight;
}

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

// A picture of AWidth x AHeight whose colours change by one level a pixel:
// at a limit, where one side is long and the other short, the encoders
// meet few colours in a cell or group.
TBitmap32 Ramp(int32_t AWidth, int32_t AHeight) {
  TBitmap32 picture(AWidth, AHeight);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x) picture.SetPixel(x, y, CvColor32(uint8_t(x), uint8_t(y), uint8_t(x + y)));
  return picture;
}

// APicture through AClass with AOptions (of the picture's size); the search
// for the best palette ("bruteforce") is left out, as it costs minutes under
// the sanitizers and writes the same kind of file as the plain bright
// palette. With ACancelled the conversion is cancelled from the start: a
// size the writer takes ends in the silent abort, and only a refusal made
// before converting ends otherwise.
TConversion Convert(const TCvDestEngineClass& AClass, TCvDestEngineOptions& AOptions, const TBitmap32& APicture,
                    bool ACancelled = false) {
  if (AOptions.PaletteMode() == TCvPaletteMode::pmColorBrightBruteforce) {
    AOptions.BeginUpdate();
    AOptions.SetPaletteMode(TCvPaletteMode::pmColorBright);
    AOptions.EndUpdate();
  }
  const std::atomic<bool> cancel{ACancelled};
  TCvDestProgress progress;
  TConversion conversion;
  conversion.Preview =
      AClass.Convert(&cancel, APicture, nullptr, nullptr, &AOptions, &progress, conversion.Streams);
  return conversion;
}

// The gradient of AOptions' size through AClass.
TConversion Convert(const TCvDestEngineClass& AClass, TCvDestEngineOptions& AOptions) {
  return Convert(AClass, AOptions, Gradient(AOptions.GetWidth(), AOptions.GetHeight()));
}

// AClass's options asked for AWidth x AHeight (the options may round them).
std::unique_ptr<TCvDestEngineOptions> OptionsAt(const TCvDestEngineClass& AClass, int32_t AWidth, int32_t AHeight) {
  std::unique_ptr<TCvDestEngineOptions> options = AClass.Create()->CreateOptions();
  options->BeginUpdate();
  options->SetWidth(AWidth);
  options->SetHeight(AHeight);
  options->EndUpdate();
  return options;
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
  TSaveFolder() : FPath(fs::temp_directory_path() / ("cv_writers_" + std::to_string(::getpid()) + "_" + TestName())) {}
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
  // A parameterised case's name holds a "/", which would make the folder
  // a subfolder and leave its parent behind.
  static std::string TestName() {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
  }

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

std::string CaseName(const ::testing::TestParamInfo<TWriterMode>& AInfo) {
  std::string name = std::to_string(AInfo.index) + "_";
  for (const char c : AInfo.param.Platform + "_" + AInfo.param.Mode)
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

class WriterRoundTrip : public ::testing::TestWithParam<TWriterMode> {
protected:
  void SetUp() override {
    RegisterWritersAndReaders();
    // A case must try the mode it is named after.
    const TCvDestSubTypes& modes = *EngineList().GetSubTypes(EngineList().IndexOfPlatform(GetParam().Platform));
    ASSERT_LT(GetParam().Index, modes.Count());
    ASSERT_EQ(modes.Strings(GetParam().Index), GetParam().Mode);
  }
  const TCvDestEngineClass& EngineClass() const {
    const TCvDestSubTypes& modes = *EngineList().GetSubTypes(EngineList().IndexOfPlatform(GetParam().Platform));
    return *modes.GetEngineClass(GetParam().Index);
  }
};

// Every mode the limits name is a mode of the registry.
TEST(WriterRoundTripLimits, NameRegisteredModes) {
  RegisterWriters();
  for (const TWriterLimits& limits : WriterLimits) {
    const int32_t p = EngineList().IndexOfPlatform(limits.Platform);
    ASSERT_GE(p, 0) << "no platform " << limits.Platform;
    const TCvDestSubTypes& modes = *EngineList().GetSubTypes(p);
    for (const char* mode : limits.Modes) {
      bool found = false;
      for (int32_t m = 0; m < modes.Count(); ++m) found = found || !*mode || modes.Strings(m) == mode;
      EXPECT_TRUE(found) << limits.Platform << ": no mode " << mode;
    }
  }
}

// Every mode of the registry has one case in each test of the round trip,
// as the test program registered them.
TEST(WriterRoundTripLimits, EveryModeHasItsRoundTripCases) {
  RegisterWriters();
  // Each test of the round trip and the modes of its cases, as printed.
  std::map<std::string, std::multiset<std::string>> cases;
  const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
  for (int s = 0; s < unit.total_test_suite_count(); ++s) {
    const ::testing::TestSuite& suite = *unit.GetTestSuite(s);
    if (std::string(suite.name()) != "Registry/WriterRoundTrip") continue;
    for (int t = 0; t < suite.total_test_count(); ++t) {
      const ::testing::TestInfo& test = *suite.GetTestInfo(t);
      const std::string name = test.name();
      cases[name.substr(0, name.find('/'))].insert(test.value_param());
    }
  }
  ASSERT_FALSE(cases.empty()) << "no round-trip case at all";
  for (int32_t p = 0; p < EngineList().Count(); ++p) {
    const TCvDestSubTypes& modes = *EngineList().GetSubTypes(p);
    for (int32_t m = 0; m < modes.Count(); ++m) {
      const std::string mode = ::testing::PrintToString(TWriterMode{EngineList().Platforms(p), modes.Strings(m), m});
      std::string faults;
      for (const auto& [test, modesTried] : cases)
        if (modesTried.count(mode) != 1)
          faults += " " + test + " (" + std::to_string(modesTried.count(mode)) + " cases)";
      EXPECT_TRUE(faults.empty()) << mode << " has not one case in each test:" << faults;
    }
  }
}

// Every mode of the registry that takes a size has its limits, unless it
// writes no file (its one limit is the options' largest size, which the
// range test tries one past) or its limits are not tabled yet, as stated
// above; and each of those exemptions still names a mode that needs one.
TEST(WriterRoundTripLimits, EveryModeThatTakesASizeHasItsLimits) {
  RegisterWriters();
  std::set<const TModeName*> exemptionsUsed;
  for (int32_t p = 0; p < EngineList().Count(); ++p) {
    const std::string& platform = EngineList().Platforms(p);
    const TCvDestSubTypes& modes = *EngineList().GetSubTypes(p);
    for (int32_t m = 0; m < modes.Count(); ++m) {
      const std::string& mode = modes.Strings(m);
      const bool tabled = FindLimits(platform, mode) != nullptr;
      const TModeName* exemption = nullptr;
      for (const TModeName& untabled : LimitsUntabled)
        if (Listed({untabled}, platform, mode)) exemption = &untabled;
      if (!TakesASize(*modes.GetEngineClass(m))) continue;
      if (exemption && !tabled) exemptionsUsed.insert(exemption);
      EXPECT_TRUE(tabled || exemption || Listed(PreviewOnly, platform, mode))
          << platform << " | " << mode << " takes a size and has no limits";
    }
  }
  for (const TModeName& untabled : LimitsUntabled)
    EXPECT_TRUE(exemptionsUsed.count(&untabled))
        << untabled.Platform << " | " << untabled.Mode << ": exempted, but no mode of it takes a size without limits";
}

TEST_P(WriterRoundTrip, ReopensAtItsNativeSize) {
  const std::string& platform = GetParam().Platform;
  const std::string& mode = GetParam().Mode;
  const TSaveFolder folder;
  const TCvDestEngineClass& engineClass = EngineClass();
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
    return;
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

TEST_P(WriterRoundTrip, SizesOutsideItsRangeAreRefusedOrReopened) {
  const std::string& platform = GetParam().Platform;
  const std::string& mode = GetParam().Mode;
  const TSaveFolder folder;
  const TCvDestEngineClass& engineClass = EngineClass();
  const std::unique_ptr<TCvDestEngineOptions> defaults = engineClass.Create()->CreateOptions();
  const int32_t nativeWidth = defaults->GetWidth(), nativeHeight = defaults->GetHeight();
  const int32_t maxWidth = CvPairLow(defaults->GetMaxSize()), maxHeight = CvPairHigh(defaults->GetMaxSize());
  const int32_t minWidth = CvPairLow(defaults->GetMinSize()), minHeight = CvPairHigh(defaults->GetMinSize());
  // The native test covers a mode of one size.
  if (!TakesASize(engineClass)) return;
  // Sizes past the limits, which the mode must refuse.
  std::set<std::pair<int32_t, int32_t>> refused;
  // Nothing is no picture, whether the mode writes files or only shows
  // its result; nor is a side of nothing beside one the mode would take
  // (its native side, or its smallest where it has no native size).
  const int32_t takenWidth = nativeWidth > 0 ? nativeWidth : minWidth;
  const int32_t takenHeight = nativeHeight > 0 ? nativeHeight : minHeight;
  for (const auto& [askedWidth, askedHeight] :
       {std::pair{0, 0}, std::pair{takenWidth, 0}, std::pair{0, takenHeight}}) {
    const std::unique_ptr<TCvDestEngineOptions> none = OptionsAt(engineClass, askedWidth, askedHeight);
    refused.insert({none->GetWidth(), none->GetHeight()});
  }
  // One pixel past the largest width and height, each with the smallest
  // other side (no format limits one side by the other).
  for (const auto& [askedWidth, askedHeight] :
       {std::pair{maxWidth + 1, minHeight}, std::pair{minWidth, maxHeight + 1}}) {
    SCOPED_TRACE("at " + std::to_string(askedWidth) + " x " + std::to_string(askedHeight));
    std::unique_ptr<TCvDestEngineOptions> options = OptionsAt(engineClass, askedWidth, askedHeight);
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
  if (const TWriterLimits* limits = FindLimits(platform, mode)) {
    for (const auto& [askedWidth, askedHeight] : limits->Reopens) {
      std::unique_ptr<TCvDestEngineOptions> options = OptionsAt(engineClass, askedWidth, askedHeight);
      const int32_t width = options->GetWidth(), height = options->GetHeight();
      SCOPED_TRACE("at " + std::to_string(width) + " x " + std::to_string(height));
      TConversion conversion;
      try {
        conversion = Convert(engineClass, *options, Ramp(width, height));
      } catch (const Exception& e) {
        ADD_FAILURE() << "refused: " << e.Message();
        continue;
      }
      const int32_t count = conversion.Streams ? conversion.Streams->Count() : 0;
      EXPECT_GT(count, 0) << "no native file";
      for (int32_t s = 0; s < count; ++s) {
        TCvStream& stream = *conversion.Streams->GetStream(s);
        SCOPED_TRACE("." + stream.Extension());
        EXPECT_GT(ReopenedAt(folder.Save(stream), width, height, nullptr), 0) << "no reader shows it";
      }
    }
    for (const auto& [askedWidth, askedHeight] : limits->Refused) {
      std::unique_ptr<TCvDestEngineOptions> options = OptionsAt(engineClass, askedWidth, askedHeight);
      refused.insert({options->GetWidth(), options->GetHeight()});
    }
  }
  // A black picture of each size.
  for (const auto& [width, height] : refused) {
    const TBitmap32 picture(width, height);
    std::unique_ptr<TCvDestEngineOptions> options = OptionsAt(engineClass, width, height);
    SCOPED_TRACE("at " + std::to_string(width) + " x " + std::to_string(height));
    try {
      Convert(engineClass, *options, picture, true);
      ADD_FAILURE() << "taken without a word";
    } catch (const EAbort&) {
      ADD_FAILURE() << "taken: the conversion began";
    } catch (const Exception& e) {
      EXPECT_NE(e.Message(), "Internal error");
      if (width == 0 || height == 0) {
        const std::string words = std::to_string(width) + " x " + std::to_string(height);
        EXPECT_NE(e.Message().find(words), std::string::npos) << e.Message();
      }
    }
  }
}

TEST_P(WriterRoundTrip, CustomPaletteModeConvertsOrIsRefusedInWords) {
  const TCvDestEngineClass& engineClass = EngineClass();
  // A mode that takes a size converts at its smallest, a mode of one
  // size at that size: the palette mode counts whatever the size.
  const uint64_t smallest = engineClass.Create()->CreateOptions()->GetMinSize();
  const int32_t width = CvPairLow(smallest), height = CvPairHigh(smallest);
  // Options whose palette settings have no place for the mode refuse it
  // as it is set.
  const auto customOptions = [&]() -> std::unique_ptr<TCvDestEngineOptions> {
    std::unique_ptr<TCvDestEngineOptions> options = OptionsAt(engineClass, width, height);
    try {
      options->BeginUpdate();
      options->SetPaletteMode(TCvPaletteMode::pmCustom);
      options->EndUpdate();
    } catch (const Exception&) {
      return nullptr;
    }
    return options;
  };
  std::unique_ptr<TCvDestEngineOptions> options = customOptions();
  if (!options) return;
  const TBitmap32 picture = Gradient(options->GetWidth(), options->GetHeight());
  std::string refusal;
  try {
    ASSERT_NE(Convert(engineClass, *options, picture).Preview, nullptr);
    return;
  } catch (const Exception& e) {
    refusal = e.Message();
  }
  EXPECT_NE(refusal, "Internal error");
  // The same refusal before anything is converted.
  options = customOptions();
  try {
    Convert(engineClass, *options, picture, true);
    ADD_FAILURE() << "taken when cancelled";
  } catch (const EAbort&) {
    ADD_FAILURE() << "refused only after the conversion began: " << refusal;
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), refusal);
  }
}

INSTANTIATE_TEST_SUITE_P(Registry, WriterRoundTrip, ::testing::ValuesIn(WriterModes()), CaseName);

}  // namespace
