// The Oric reader on crafted rows: serial attributes, inversion and the
// attributes that change nothing; and what it recognises.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "platforms/other/CvOpenPlatformOric.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace oric_reader_test {

using namespace CvOpenPlatformOric;
using namespace open_test;

namespace {

// The colour numbers of row 0 of a screen whose first bytes are ARow, the
// rest paper attributes 0x10 (black).
std::vector<int32_t> Row(const TBytes& ARow) {
  TBytes data(8000, 0x10);
  std::copy(ARow.begin(), ARow.end(), data.begin());
  TExactSource source(data, "a.hir");
  auto bitmap = MakeReader<TCvOricEngine>(*source)->Load();
  std::vector<int32_t> row;
  for (int32_t x = 0; x < int32_t(ARow.size()) * 6; ++x) {
    const TCvStdRGBColor c = bitmap->GetStdRGB(x, 0);
    row.push_back((c.R ? 1 : 0) | (c.G ? 2 : 0) | (c.B ? 4 : 0));
  }
  return row;
}

std::vector<int32_t> Cells(std::initializer_list<std::vector<int32_t>> ACells) {
  std::vector<int32_t> all;
  for (const auto& cell : ACells) all.insert(all.end(), cell.begin(), cell.end());
  return all;
}

TEST(OricReader, SerialAttributes) {
  const std::vector<int32_t> w{7, 0, 7, 0, 7, 0};  // pixels 101010 in white on black
  EXPECT_EQ(Row({0x6A}), w);
  // Paper red shows in its own cell and behind the following pixels.
  EXPECT_EQ(Row({0x11, 0x6A, 0x6A}), Cells({{1, 1, 1, 1, 1, 1}, {7, 1, 7, 1, 7, 1}, {7, 1, 7, 1, 7, 1}}));
  // Ink green, then an inverted paper-red attribute: its cell in cyan (7 - 1).
  EXPECT_EQ(Row({0x02, 0x91, 0x6A}), Cells({{0, 0, 0, 0, 0, 0}, {6, 6, 6, 6, 6, 6}, {2, 1, 2, 1, 2, 1}}));
  // Text and video attributes change nothing and show paper; an inverted pixel byte.
  EXPECT_EQ(Row({0x08, 0x1A, 0x3F, 0xEA}), Cells({{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 7, 0, 7, 0, 7}}));
}

TEST(OricReader, RecognisesEightThousandBytes) {
  const struct {
    size_t Size;
    const char* Name;
    uint8_t Evidence;
  } cases[] = {{8000, "a.hir", 10}, {8000, "a.hrs", 10}, {8000, "a.bin", 8}, {8001, "a.hir", 0}};
  for (const auto& c : cases) {
    TExactSource source(TBytes(c.Size, 0x40), c.Name);
    EXPECT_EQ(TCvOricEngine::Detect(*source).Bits(), c.Evidence) << c.Name << " " << c.Size;
  }
}

}  // namespace

}  // namespace oric_reader_test
