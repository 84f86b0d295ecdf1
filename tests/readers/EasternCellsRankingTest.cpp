// Files of the sizes the Elektronika MS 0515, PMD 85 and Specialist readers
// take, over the whole registry: where the extension names the file, the
// machine's reader comes first; the MS 0515 colour reader comes before its
// black-and-white one.
#include <gtest/gtest.h>

#include <string>
#include <typeindex>
#include <vector>

#include "ReaderTestSupport.h"
#include "platforms/CvPlatforms.h"
#include "platforms/eastern/CvOpenPlatformElectronikaMS0515.h"
#include "platforms/eastern/CvOpenPlatformPMD85.h"
#include "platforms/eastern/CvOpenPlatformSpecialist.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace eastern_cells_ranking_test {

using namespace open_test;

namespace {

TEST(EasternCellsRanking, ExtensionDecidesBetweenFamilies) {
  static const bool registered = [] {
    RegisterPlatformSourceEngines();
    return true;
  }();
  (void)registered;
  const std::type_index colour = typeid(CvOpenPlatformElectronikaMS0515::TCvMS0515Engine);
  const std::type_index mono = typeid(CvOpenPlatformElectronikaMS0515::TCvMS0515BWEngine);
  struct TCase {
    size_t Size;
    uint8_t Fill;
    const char* FileName;
    std::type_index First;
  };
  const TCase cases[] = {
      {16000, 0x05, "picture.scr", colour},
      {16384, 0x05, "picture.85a", typeid(CvOpenPlatformPMD85::TCvPMD85AEngine)},
      {16384, 0x05, "picture.85e", typeid(CvOpenPlatformPMD85::TCvPMD85EEngine)},
      {16384, 0x05, "picture.85h", typeid(CvOpenPlatformPMD85::TCvPMD85HEngine)},
      {24576, 0x40, "picture.sps", typeid(CvOpenPlatformSpecialist::TCvSpecialistEngine)},
      {12292, 0x00, "picture.sps", typeid(CvOpenPlatformSpecialist::TCvSpecialistEngine)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Size) + " " + c.FileName);
    TBytes file(c.Size, c.Fill);
    if (c.Size == 12292) file.back() = 4;
    TExactSource source(file, c.FileName);
    const std::vector<TCandidate> ranked = Candidates(*source->FindEngines());
    ASSERT_FALSE(ranked.empty());
    EXPECT_EQ(ranked[0].Class, c.First) << ranked[0].Class.name();
    if (c.Size == 16000) {
      ASSERT_GE(ranked.size(), 2u);
      EXPECT_EQ(ranked[1].Class, mono);
    }
  }
}

}  // namespace

}  // namespace eastern_cells_ranking_test
