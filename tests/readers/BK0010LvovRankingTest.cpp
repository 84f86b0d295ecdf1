// Screens of 16384 and 16385 bytes, which readers of several families take
// by size: over the whole registry the BK-0011 and Lvov readers must come
// first where the extension names their file.
#include <gtest/gtest.h>

#include <string>
#include <typeindex>
#include <vector>

#include "ReaderTestSupport.h"
#include "platforms/CvPlatforms.h"
#include "platforms/eastern/CvOpenPlatformBK0010.h"
#include "platforms/eastern/CvOpenPlatformLvov.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace bk0010_lvov_ranking_test {

using namespace open_test;

namespace {

TEST(BK0010LvovRanking, ExtensionDecidesBetweenFamilies) {
  static const bool registered = [] {
    RegisterPlatformSourceEngines();
    return true;
  }();
  (void)registered;
  struct TCase {
    size_t Size;
    const char* FileName;
    std::type_index First;
  };
  const TCase cases[] = {
      {16384, "picture.bks", typeid(CvOpenPlatformBK0010::TCvBK0010BKSBWSourceEngine)},
      {16384, "picture.pic", typeid(CvOpenPlatformBK0010::TCvBK0010PICSourceEngine)},
      {16384, "picture.lvs", typeid(CvOpenPlatformLvov::TCvLvovEngine)},
      {16385, "picture.bks", typeid(CvOpenPlatformBK0010::TCvBK0010BKSSourceEngine)},
      {16385, "picture.lvs", typeid(CvOpenPlatformLvov::TCvLvovEngine)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Size) + " " + c.FileName);
    TExactSource source(TBytes(c.Size, 0x05), c.FileName);
    const std::vector<TCandidate> ranked = Candidates(*source->FindEngines());
    ASSERT_FALSE(ranked.empty());
    EXPECT_EQ(ranked[0].Class, c.First) << ranked[0].Class.name();
  }
}

}  // namespace

}  // namespace bk0010_lvov_ranking_test
