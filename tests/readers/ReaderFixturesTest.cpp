// Reader fixtures as data: every native file under tests/data/<family>/ (or
// a folder inside it) that has its expected picture beside it (NAME.EXT.png)
// is opened through the reader registry, detection and ranking included,
// and the first candidate's picture must equal the expected one pixel for
// pixel. The same files, cut short at every length and with bytes changed
// at random, must end in a picture or a clear error with every reader. Files
// without a picture beside them are companions (palette or raster files)
// found by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "core/CvPictureCodec.h"
#include "platforms/CvPlatforms.h"

namespace fs = std::filesystem;
using namespace open_test;

namespace {

// Every family's readers in the program's start-up order.
void RegisterAllReaders() {
  static const bool registered = [] {
    RegisterPlatformSourceEngines();
    return true;
  }();
  (void)registered;
}

struct TFixtureFile {
  fs::path Path;
  std::string Label;  // family/file or family/folder/file
};

void PrintTo(const TFixtureFile& AFile, std::ostream* AOut) { *AOut << AFile.Label; }

std::vector<TFixtureFile> FixtureFiles() {
  std::vector<TFixtureFile> result;
  const fs::path root = CV_TEST_DATA_DIR;
  for (const fs::directory_entry& family : fs::directory_iterator(root)) {
    if (!family.is_directory()) continue;
    // A family may keep the files of another maker in a folder of their own.
    for (const fs::directory_entry& file : fs::recursive_directory_iterator(family.path())) {
      if (!file.is_regular_file() || file.path().extension() == ".png") continue;
      fs::path expected = file.path();
      expected += ".png";
      if (!fs::exists(expected)) continue;
      result.push_back({file.path(), fs::relative(file.path(), root).generic_string()});
    }
  }
  std::sort(result.begin(), result.end(), [](const auto& A, const auto& B) { return A.Label < B.Label; });
  return result;
}

TBytes ReadFile(const fs::path& APath) {
  std::ifstream in(APath, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TCvStdRGBColor PictureColor(const TCvPicture& APicture, int32_t X, int32_t Y) {
  const uint32_t value = APicture.GetPixel(X, Y);
  if (APicture.Indexed()) {
    const TCvPictureRGB& c = APicture.Palette().at(value);
    return {c.R, c.G, c.B};
  }
  return {uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
}

class ReaderFixture : public ::testing::TestWithParam<TFixtureFile> {
protected:
  void SetUp() override { RegisterAllReaders(); }
};

TEST_P(ReaderFixture, DecodesToItsExpectedPicture) {
  const fs::path& path = GetParam().Path;
  std::unique_ptr<TCvFileLoadSource> source;
  std::unique_ptr<TCvSourceEngineList> engines = FindNativeEngines(path, source);
  ASSERT_GT(engines->GetCount(), 0);
  TCvSourceEngine& engine = *engines->GetEngine(0);
  SCOPED_TRACE(engine.GetDescription());
  std::unique_ptr<TCvBitmap> bitmap = engine.Load();
  ASSERT_NE(bitmap, nullptr);

  fs::path expectedPath = path;
  expectedPath += ".png";
  const TCvPicture expected = LoadPictureFromFile(expectedPath);
  ASSERT_EQ(bitmap->Width(), expected.Width());
  ASSERT_EQ(bitmap->Height(), expected.Height());
  int32_t mismatches = 0;
  for (int32_t y = 0; y < expected.Height(); ++y)
    for (int32_t x = 0; x < expected.Width(); ++x) {
      const TCvStdRGBColor e = PictureColor(expected, x, y);
      const TCvStdRGBColor a = bitmap->GetStdRGB(x, y);
      if (e == a) continue;
      if (++mismatches <= 5)
        ADD_FAILURE() << "pixel (" << x << ", " << y << "): expected " << int(e.R) << "," << int(e.G) << ","
                      << int(e.B) << " got " << int(a.R) << "," << int(a.G) << "," << int(a.B);
    }
  EXPECT_EQ(mismatches, 0);
}

TEST_P(ReaderFixture, DamagedCopiesEndInAPictureOrAClearError) {
  const fs::path& path = GetParam().Path;
  TCvFileLoadSource companions(path);
  ExpectReadersSurviveDamage(ReadFile(path), path.filename().string(), SourceEngineRegistry(), 16, &companions);
}

std::string TestName(const ::testing::TestParamInfo<TFixtureFile>& AInfo) {
  std::string name = AInfo.param.Label;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Data, ReaderFixture, ::testing::ValuesIn(FixtureFiles()), TestName);

// "Import palette" adds one palette per variant to the user's library: every
// reader of the registry that lists variants for a fixture must give each
// variant its colours.
TEST(ReaderPaletteVariants, EveryVariantHasColors) {
  RegisterAllReaders();
  std::set<std::string> withVariants;
  for (const TFixtureFile& file : FixtureFiles()) {
    TCvFileLoadSource source(file.Path);
    for (const TCvSourceEngineClass& engineClass : SourceEngineRegistry()) {
      if (engineClass.Detect(source).Empty()) continue;
      const std::unique_ptr<TCvSourceEngine> engine = engineClass.Create(source);
      if (engine->GetPaletteVariantCount() < 2) continue;
      withVariants.insert(engineClass.ClassName);
      for (int32_t i = 0; i < engine->GetPaletteVariantCount(); ++i) {
        TCvPalette256 palette;
        engine->SelectPaletteVariant(i, &palette);
        EXPECT_GT(palette.Count(), 0) << file.Label << " " << engineClass.ClassName << " "
                                      << engine->GetPaletteVariant(i);
      }
    }
  }
  // The walk must meet the readers known to list variants.
  for (const char* name : {"TCvAtariSTArtDirectorEngine", "TCvAtariSTGFAArtistEngine", "TCvAtariSTCanvasCPTEngine",
                           "TCvAtariSTCanvasFulEngine", "TCvSC5Engine"})
    EXPECT_TRUE(withVariants.count(name)) << name;
}

}  // namespace
