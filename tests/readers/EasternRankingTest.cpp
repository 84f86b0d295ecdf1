// Files of a size that readers of several families take: the whole
// registry ranks them, so the readers of the eastern machines must come
// first where their extension or content says so, stand back where it
// does not, and, among readers of the family with equal evidence, rank in
// the family's order.
#include <gtest/gtest.h>

#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "ReaderTestSupport.h"
#include "platforms/CvPlatforms.h"
#include "platforms/eastern/CvOpenPlatformBK0010.h"
#include "platforms/eastern/CvOpenPlatformElectronikaMS0515.h"
#include "platforms/eastern/CvOpenPlatformElektronikaKR04.h"
#include "platforms/eastern/CvOpenPlatformIrisha.h"
#include "platforms/eastern/CvOpenPlatformLvov.h"
#include "platforms/eastern/CvOpenPlatformOkean240.h"
#include "platforms/eastern/CvOpenPlatformPMD85.h"
#include "platforms/eastern/CvOpenPlatformPP01.h"
#include "platforms/eastern/CvOpenPlatformSpecialist.h"
#include "platforms/eastern/CvPlatformElektronikaKR04.h"

namespace eastern_ranking_test {

using namespace open_test;

namespace {

// One ranking case: a file's bytes and name go through the whole registry and three separate
// checks follow. An empty vector skips its check, and each case here fills at most one of the
// three.
struct TRankCase {
  const char *Name;
  TBytes File;
  const char *FileName;
  std::vector<std::type_index> Leading; // the first candidates, in order
  // This is a subsequence check, so other candidates may sit between these. For example, {A, B}
  // passes for a ranking A, X, B but fails for B, A or for A alone.
  std::vector<std::type_index>
      InOrder; // offered, in this order, anywhere in the list
  std::vector<std::type_index> Absent; // readers that must not be offered
};

std::type_index Of(const std::type_info &AType) {
  return std::type_index(AType);
}

// Fills ASize bytes with AFill and puts AByte last, so WithLastByte(16385, 0x14) gives 16384 zero
// bytes and then 0x14. The Okean cases vary only this last byte between accepted and refused
// files. ASize must be at least 1, since back() on an empty vector is undefined.
TBytes WithLastByte(size_t ASize, uint8_t AByte, uint8_t AFill = 0) {
  TBytes file(ASize, AFill);
  file.back() = AByte;
  return file;
}

// Sizes the buffer with KR04FileSize for 240 x 224 and both flags set, then writes a header into
// it, so detection must find this reader by content under the name "picture.bin".
TBytes KR04File() {
  TBytes file(
      size_t(CvPlatformElektronikaKR04::KR04FileSize(240, 224, true, true)), 0);
  CvPlatformElektronikaKR04::InitKR04Header(file, 5, 0, 240, 224);
  return file;
}

// The function-local static runs registration only the first time the test body runs in the
// process. A repeated run therefore does not register every reader a second time.
TEST(EasternRanking, EqualSizesAcrossFamilies) {
  static const bool registered = [] {
    RegisterPlatformSourceEngines();
    return true;
  }();
  (void)registered;
  using namespace CvOpenPlatformOkean240;
  using namespace CvOpenPlatformPMD85;
  using CvOpenPlatformBK0010::TCvBK0010BKSBWSourceEngine;
  using CvOpenPlatformBK0010::TCvBK0010BKSSourceEngine;
  using CvOpenPlatformBK0010::TCvBK0010PICSourceEngine;
  using CvOpenPlatformElectronikaMS0515::TCvMS0515BWEngine;
  using CvOpenPlatformElectronikaMS0515::TCvMS0515Engine;
  using CvOpenPlatformElektronikaKR04::TCvKR04Engine;
  using CvOpenPlatformLvov::TCvLvovEngine;
  using CvOpenPlatformSpecialist::TCvSpecialistEngine;
  // The seven PMD 85 readers, in the order the 16384-byte case under a neutral name expects them
  // to appear among the candidates.
  const std::vector<std::type_index> pmd85 = {
      Of(typeid(TCvPMD85AEngine)), Of(typeid(TCvPMD85BEngine)),
      Of(typeid(TCvPMD85CEngine)), Of(typeid(TCvPMD85DEngine)),
      Of(typeid(TCvPMD85EEngine)), Of(typeid(TCvPMD85FEngine)),
      Of(typeid(TCvPMD85HEngine))};
  // Pairs of cases with the same size and bytes but different extensions show that the extension
  // alone decides the first candidate. Cases named "picture.bin" check only relative order,
  // because no extension favours any family.
  const TRankCase cases[] = {
      // BK-0011 and Lvov.
      {"16384 .bks",
       TBytes(16384, 0x05),
       "picture.bks",
       {Of(typeid(TCvBK0010BKSBWSourceEngine))},
       {},
       {}},
      {"16384 .pic",
       TBytes(16384, 0x05),
       "picture.pic",
       {Of(typeid(TCvBK0010PICSourceEngine))},
       {},
       {}},
      {"16384 .lvs",
       TBytes(16384, 0x05),
       "picture.lvs",
       {Of(typeid(TCvLvovEngine))},
       {},
       {}},
      {"16385 .bks",
       TBytes(16385, 0x05),
       "picture.bks",
       {Of(typeid(TCvBK0010BKSSourceEngine))},
       {},
       {}},
      {"16385 .lvs",
       TBytes(16385, 0x05),
       "picture.lvs",
       {Of(typeid(TCvLvovEngine))},
       {},
       {}},
      // Okean-240 and Elektronika KR-04.
      {"16385 .oks",
       WithLastByte(16385, 0x14),
       "picture.oks",
       {Of(typeid(TCvOkean240Engine))},
       {},
       {}},
      {"16385 .oks of palette 7",
       WithLastByte(16385, 0x07),
       "picture.oks",
       {},
       {},
       {Of(typeid(TCvOkean240Engine))}},
      {"32769 .oks",
       WithLastByte(32769, 0x3E),
       "picture.oks",
       {Of(typeid(TCvOkean240ExEngine))},
       {},
       {}},
      {"32769 .oks of palette byte 64",
       WithLastByte(32769, 0x40),
       "picture.oks",
       {},
       {},
       {Of(typeid(TCvOkean240ExEngine))}},
      {"16384 .oks",
       TBytes(16384, 0x11),
       "picture.oks",
       {Of(typeid(TCvOkean240BWEngine))},
       {},
       {}},
      {"32768 .oks",
       TBytes(32768, 0),
       "picture.oks",
       {Of(typeid(TCvOkean240BWExEngine))},
       {},
       {}},
      {".krs of 26892 bytes under another name",
       KR04File(),
       "picture.bin",
       {Of(typeid(TCvKR04Engine))},
       {},
       {}},
      // Elektronika MS 0515, PMD 85 and Specialist.
      {"16000 .scr",
       TBytes(16000, 0x05),
       "picture.scr",
       {Of(typeid(TCvMS0515Engine)), Of(typeid(TCvMS0515BWEngine))},
       {},
       {}},
      {"16000 under another name: both MS 0515 readers before Irisha",
       TBytes(16000, 0x05),
       "picture.bin",
       {},
       {Of(typeid(TCvMS0515Engine)), Of(typeid(TCvMS0515BWEngine)),
        Of(typeid(CvOpenPlatformIrisha::TCvIrishaEngine))},
       {}},
      {"16384 .85a",
       TBytes(16384, 0x05),
       "picture.85a",
       {Of(typeid(TCvPMD85AEngine))},
       {},
       {}},
      {"16384 .85e",
       TBytes(16384, 0x05),
       "picture.85e",
       {Of(typeid(TCvPMD85EEngine))},
       {},
       {}},
      {"16384 .85h",
       TBytes(16384, 0x05),
       "picture.85h",
       {Of(typeid(TCvPMD85HEngine))},
       {},
       {}},
      {"16384 under another name: the PMD 85 readers in order",
       TBytes(16384, 0x05),
       "picture.bin",
       {},
       pmd85,
       {}},
      {"24576 .sps",
       TBytes(24576, 0x40),
       "picture.sps",
       {Of(typeid(TCvSpecialistEngine))},
       {},
       {}},
      {"24576 under another name: PP-01 before Specialist",
       TBytes(24576, 0x40),
       "picture.bin",
       {},
       {Of(typeid(CvOpenPlatformPP01::TCvPP01Engine)),
        Of(typeid(TCvSpecialistEngine))},
       {}},
      {"12292 .sps",
       WithLastByte(12292, 4),
       "picture.sps",
       {Of(typeid(TCvSpecialistEngine))},
       {},
       {}},
  };
  for (const TRankCase &c : cases) {
    SCOPED_TRACE(c.Name);
    TExactSource source(c.File, c.FileName);
    // FindEngines runs detection and ranking over the whole registry for this one source.
    const std::unique_ptr<TCvSourceEngineList> engines = source->FindEngines();
    const std::vector<TCandidate> ranked = Candidates(*engines);
    // ASSERT returns from the whole test, so a too-short ranking stops the later cases too, but it
    // never indexes ranked past its end.
    ASSERT_GE(ranked.size(), c.Leading.size());
    for (size_t i = 0; i < c.Leading.size(); ++i)
      EXPECT_EQ(ranked[i].Class, c.Leading[i])
          << i << ": " << ranked[i].Class.name();
    // next counts the InOrder entries matched so far. A candidate advances it only when it equals
    // the next expected type. For ranked A, X, B and InOrder {A, B}, next goes 1, 1, 2.
    size_t next = 0;
    for (const TCandidate &candidate : ranked)
      if (next < c.InOrder.size() && candidate.Class == c.InOrder[next])
        ++next;
    // An empty InOrder passes with next at 0. Otherwise the message names the first type that was
    // never reached in sequence.
    EXPECT_EQ(next, c.InOrder.size())
        << "missing or out of order: "
        << (next < c.InOrder.size() ? c.InOrder[next].name() : "");
    // Absent types are checked against every candidate, not only the leading ones, so a refused
    // reader fails the case wherever it ranks.
    for (const TCandidate &candidate : ranked)
      for (const std::type_index &absent : c.Absent)
        EXPECT_NE(candidate.Class, absent);
  }
}

} // namespace

} // namespace eastern_ranking_test
