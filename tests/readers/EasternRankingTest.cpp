// Files of a size that readers of several families take: the whole
// registry ranks them, so the readers of the eastern machines must come
// first where their extension or content says so and stand back where it
// does not.
#include <gtest/gtest.h>

#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "ReaderTestSupport.h"
#include "platforms/CvPlatforms.h"
#include "platforms/eastern/CvOpenPlatformElektronikaKR04.h"
#include "platforms/eastern/CvOpenPlatformOkean240.h"
#include "platforms/eastern/CvPlatformElektronikaKR04.h"

namespace eastern_ranking_test {

using namespace open_test;

namespace {

struct TRankCase {
  const char* Name;
  TBytes File;
  const char* FileName;
  std::vector<std::type_index> Leading;  // the first candidates, in order
  std::vector<std::type_index> Absent;   // readers that must not be offered
};

std::type_index Of(const std::type_info& AType) { return std::type_index(AType); }

TBytes WithLastByte(size_t ASize, uint8_t AByte) {
  TBytes file(ASize, 0);
  file.back() = AByte;
  return file;
}

TBytes KR04File() {
  TBytes file(size_t(CvPlatformElektronikaKR04::KR04FileSize(240, 224, true, true)), 0);
  CvPlatformElektronikaKR04::InitKR04Header(file, 5, 0, 240, 224);
  return file;
}

TEST(EasternRanking, EqualSizesAcrossFamilies) {
  static const bool registered = [] {
    RegisterPlatformSourceEngines();
    return true;
  }();
  (void)registered;
  using namespace CvOpenPlatformOkean240;
  using CvOpenPlatformElektronikaKR04::TCvKR04Engine;
  const TRankCase cases[] = {
      {"16385 .oks", WithLastByte(16385, 0x14), "picture.oks", {Of(typeid(TCvOkean240Engine))}, {}},
      {"16385 .oks of palette 7", WithLastByte(16385, 0x07), "picture.oks", {}, {Of(typeid(TCvOkean240Engine))}},
      {"32769 .oks", WithLastByte(32769, 0x3E), "picture.oks", {Of(typeid(TCvOkean240ExEngine))}, {}},
      {"32769 .oks of palette byte 64", WithLastByte(32769, 0x40), "picture.oks", {},
       {Of(typeid(TCvOkean240ExEngine))}},
      {"16384 .oks", TBytes(16384, 0x11), "picture.oks", {Of(typeid(TCvOkean240BWEngine))}, {}},
      {"32768 .oks", TBytes(32768, 0), "picture.oks", {Of(typeid(TCvOkean240BWExEngine))}, {}},
      {".krs of 26892 bytes under another name", KR04File(), "picture.bin", {Of(typeid(TCvKR04Engine))}, {}},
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

}  // namespace

}  // namespace eastern_ranking_test
