// The Lvov palette port and writers: the colours every offered port
// selects, the screen layout and file of both modes, and the "Auto" port.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/dests/CvDestEngines.h"
#include "core/CvThreadJob.h"
#include "platforms/eastern/CvPlatformLvov.h"
#include "platforms/eastern/CvSavePlatformLvov.h"
#include "platforms/western/WesternWriterSupport.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace lvov_writers_test {

using namespace CvPlatformLvov;
using namespace CvSavePlatformLvov;
using western_writer_test::Convert;
using western_writer_test::Rgb;
using western_writer_test::TBytes;

namespace {

std::string LvovNames(const TCvLvovColors& AColors) {
  std::string text;
  for (const TCvStdRGBColor& color : AColors) text += (text.empty() ? "" : "/") + ColorName(color);
  return text;
}

TEST(LvovPalette, EveryOfferedPortShowsItsColours) {
  // The machine's table of port values and their colours, sorted.
  const std::pair<int, const char*> table[LvovPortCount] = {
      {15, "Black/Blue/Red/Green"},        {30, "Black/Blue/Red/Yellow"},      {83, "Black/Blue/Red/White"},
      {79, "Black/Blue/Magenta/Cyan"},     {19, "Black/Blue/Magenta/Yellow"},  {94, "Black/Blue/Magenta/White"},
      {13, "Black/Blue/Green/Yellow"},     {77, "Black/Blue/Cyan/White"},      {14, "Black/Red/Magenta/Green"},
      {67, "Black/Red/Magenta/Cyan"},      {31, "Black/Red/Magenta/Yellow"},   {45, "Black/Red/Green/Cyan"},
      {44, "Black/Red/Green/White"},       {37, "Black/Red/Cyan/Yellow"},      {33, "Black/Red/Cyan/White"},
      {36, "Black/Red/Yellow/White"},      {12, "Black/Magenta/Green/Yellow"}, {47, "Black/Green/Cyan/Yellow"},
      {69, "Black/Magenta/Cyan/White"},    {46, "Black/Green/Yellow/White"},   {35, "Black/Cyan/Yellow/White"},
      {3, "Blue/Red/Magenta/Green"},       {78, "Blue/Red/Magenta/Cyan"},      {95, "Blue/Red/Magenta/White"},
      {5, "Blue/Red/Green/Yellow"},        {76, "Blue/Red/Cyan/White"},        {109, "Blue/Magenta/Green/Cyan"},
      {1, "Blue/Magenta/Green/Yellow"},    {101, "Blue/Magenta/Green/White"},  {108, "Blue/Magenta/Cyan/Yellow"},
      {100, "Blue/Magenta/Yellow/White"},  {111, "Blue/Green/Cyan/White"},     {99, "Blue/Green/Yellow/White"},
      {110, "Blue/Cyan/Yellow/White"},     {4, "Red/Magenta/Green/Yellow"},    {62, "Red/Green/Cyan/Yellow"},
      {68, "Red/Magenta/Cyan/White"},      {51, "Red/Green/Cyan/White"},       {63, "Red/Green/Yellow/White"},
      {115, "Magenta/Green/Cyan/Yellow"},  {126, "Magenta/Green/Cyan/White"},  {127, "Magenta/Cyan/Yellow/White"},
  };
  for (int32_t i = 0; i < LvovPortCount; ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(LvovPorts[size_t(i)], table[i].first);
    TCvLvovColors colors;
    DecodeLvovPalettePort(colors, uint8_t(table[i].first), true);
    EXPECT_EQ(LvovNames(colors), table[i].second);
  }
}

TEST(LvovPalette, PortFifteenUnsortedIsBlackBlueGreenRed) {
  TCvLvovColors colors;
  DecodeLvovPalettePort(colors, 15, false);
  EXPECT_EQ(colors[0], (TCvStdRGBColor{0x00, 0x00, 0x00}));
  EXPECT_EQ(colors[1], (TCvStdRGBColor{0x00, 0x00, 0xFF}));
  EXPECT_EQ(colors[2], (TCvStdRGBColor{0x00, 0xFF, 0x00}));
  EXPECT_EQ(colors[3], (TCvStdRGBColor{0xFF, 0x00, 0x00}));
}

TEST(LvovScreen, PixelBitsStandInBothNibbles) {
  TBytes body(size_t(TCvLvovScreen::GetSize(200, 225)), 0);
  ASSERT_EQ(body.size(), 11251u);
  TCvLvovScreen screen(200, 225, body, 77);
  EXPECT_EQ(body.back(), 77);
  screen.SetPixel(0, 0, 3);
  screen.SetPixel(1, 0, 1);
  screen.SetPixel(3, 0, 2);
  EXPECT_EQ(body[0], 0x88 | 0x04 | 0x10);
  screen.SetPixel(4, 1, 2);
  EXPECT_EQ(body[50 + 1], 0x80);
  screen.SetPixel(199, 224, 3);
  EXPECT_EQ(body[224 * 50 + 49], 0x11);
}

TEST(LvovWriter, SmallModeWritesFiftyBytesALineAndThePortLast) {
  TCvLvov2Engine engine;
  // Blue on the left, red on the right, under port 15 (index 1).
  TBitmap32 picture(200, 225);
  for (int32_t y = 0; y < 225; ++y)
    for (int32_t x = 0; x < 200; ++x) picture.ScanLine(y)[x] = Rgb(x < 100 ? 0x0000FF : 0xFF0000);
  auto run = Convert(engine, picture, [](TCvDestEngineOptions& O) { O.SetPaletteIndex(1); });
  ASSERT_EQ(run.Streams->Count(), 1);
  EXPECT_EQ(run.Streams->GetExtension(0), "lvs");
  const TBytes file = run.File();
  ASSERT_EQ(file.size(), 11251u);
  EXPECT_EQ(file.back(), 15);
  // Value 1 (blue) is the low bit, value 3 (red) both.
  EXPECT_EQ(file[0], 0x0F);
  EXPECT_EQ(file[24], 0x0F);
  EXPECT_EQ(file[25], 0xFF);
  EXPECT_EQ(file[49], 0xFF);
  EXPECT_EQ(file[50], 0x0F);
  EXPECT_EQ(run.Options->PaletteIndex(), 1);
  // The strip shows the colours sorted.
  ASSERT_EQ(run.Options->GetPalette()->Count(), 4);
  EXPECT_EQ(run.Options->GetPalette()->GetStdRGB(2), (TCvStdRGBColor{0xFF, 0x00, 0x00}));
}

TEST(LvovAuto, EqualErrorsGoToTheLowerIndexAcrossJobRanges) {
  // Black, cyan and white: indexes 8, 15, 19 and 21 hold all three, and
  // with eight processors 8 and 15 lie in different job ranges.
  TBitmap32 picture(24, 8);
  const uint32_t colors[] = {0x000000, 0x00FFFF, 0xFFFFFF};
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 24; ++x) picture.ScanLine(y)[x] = Rgb(colors[(x + y) % 3]);
  std::vector<TBytes> files;
  for (int32_t processors : {1, 8}) {
    SetProcessorCountForTesting(processors);
    TCvLvovEngine engine;
    auto run = Convert(engine, picture);
    EXPECT_EQ(run.Options->PaletteIndex(), 8) << processors;
    files.push_back(run.File());
  }
  SetProcessorCountForTesting(ProcessorCount());
  ASSERT_EQ(files[0].size(), 16385u);
  EXPECT_EQ(files[0].back(), 77);
  EXPECT_EQ(files[0], files[1]);
}

}  // namespace

}  // namespace lvov_writers_test
