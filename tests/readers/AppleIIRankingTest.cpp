// Files of a size that readers of several families take: the whole
// registry ranks them, so the Apple readers must come first where their
// extension or content says so and stand back where it does not.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "ReaderTestSupport.h"
#include "platforms/CvPlatforms.h"
#include "platforms/western/CvOpenPlatformAmstradCPC.h"
#include "platforms/western/CvOpenPlatformAppleII.h"
#include "platforms/zx/CvOpenPlatformScorpionGMX.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace apple_ii_ranking_test {

using namespace open_test;
using namespace CvOpenPlatformAppleII;

namespace {

struct TRankCase {
  const char* Name;
  TBytes File;
  const char* FileName;
  std::vector<std::type_index> Leading;  // the first candidates, in order
  std::vector<std::type_index> Absent;   // readers that must not be offered
};

std::type_index Of(const std::type_info& AType) { return std::type_index(AType); }

TEST(AppleIIRanking, EqualSizesAcrossFamilies) {
  static const bool registered = [] {
    RegisterPlatformSourceEngines();
    return true;
  }();
  (void)registered;
  TBytes withBit7(8192, 0);
  withBit7[40] = 0x80;
  const TRankCase cases[] = {
      {"HR", TBytes(8192, 0x2A), "picture.hgr",
       {Of(typeid(TCvAppleIIHRBWEngine)), Of(typeid(TCvAppleIIHRColorEngine))}, {}},
      {"HR with bit 7", withBit7, "picture.hgr", {Of(typeid(TCvAppleIIHRColorEngine))},
       {Of(typeid(TCvAppleIIHRBWEngine))}},
      {"DHR", TBytes(16384, 0x11), "picture.dhgr",
       {Of(typeid(TCvAppleIIeDHRColorEngine)), Of(typeid(TCvAppleIIeDHRBWEngine))}, {}},
      {"IIGS .shr", TBytes(32768, 0), "picture.shr", {Of(typeid(TCvAppleIIGS3200Engine))}, {}},
      {"IIGS .3200", TBytes(32768, 0), "picture.3200", {Of(typeid(TCvAppleIIGS3200Engine))}, {}},
      {"32768 bytes otherwise", TBytes(32768, 0), "picture.bin",
       {Of(typeid(CvOpenPlatformScorpionGMX::TCvScorpiorGMX640Engine))}, {}},
  };
  for (const TRankCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TExactSource source(c.File, c.FileName);
    const std::unique_ptr<TCvSourceEngineList> engines = source->FindEngines();
    const std::vector<TCandidate> ranked = Candidates(*engines);
    ASSERT_GE(ranked.size(), c.Leading.size());
    for (size_t i = 0; i < c.Leading.size(); ++i)
      EXPECT_EQ(ranked[i].Class, c.Leading[i]) << i << ": " << ranked[i].Class.name();
    for (const TCandidate& candidate : ranked)
      for (const std::type_index& absent : c.Absent) EXPECT_NE(candidate.Class, absent);
  }
}

// By size alone a 16384-byte file goes to the CPC FutureOS reader before
// the Apple double-high-resolution ones: the CPC readers register first.
TEST(AppleIIRanking, UnknownScreenSizeGoesToTheFutureOSReaderFirst) {
  static const bool registered = [] {
    RegisterPlatformSourceEngines();
    return true;
  }();
  (void)registered;
  TExactSource source(TBytes(16384, 0x11), "picture.unknown");
  const std::unique_ptr<TCvSourceEngineList> engines = source->FindEngines();
  const std::vector<TCandidate> ranked = Candidates(*engines);
  const auto at = [&](const std::type_info& AType) {
    for (size_t i = 0; i < ranked.size(); ++i)
      if (ranked[i].Class == Of(AType)) return i;
    return ranked.size();
  };
  const size_t futureOS = at(typeid(CvOpenPlatformAmstradCPC::TCvAmstradCPCMode2HGBSourceEngine));
  ASSERT_LT(futureOS, ranked.size());
  EXPECT_LT(futureOS, at(typeid(TCvAppleIIeDHRColorEngine)));
  EXPECT_LT(futureOS, at(typeid(TCvAppleIIeDHRBWEngine)));
}

}  // namespace

}  // namespace apple_ii_ranking_test
