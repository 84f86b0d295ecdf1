// Every conversion path's file decoded by netpbm's ilbmtoppm, an
// independent ILBM reader, against our preview. ilbmtoppm halves and
// modifies 8-bit values where the machine works on 4-bit levels, so the
// extra-half-brite copies and HAM6 are compared on the top 4 bits of each
// channel; it starts every HAM line from black, so those files keep colour 0
// black (the default fill colour).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "AmigaTestSupport.h"

using namespace amiga_test;
using namespace CvSavePlatformAmiga;
namespace fs = std::filesystem;

namespace {

struct TIlbmPpm {
  int32_t Width = 0, Height = 0;
  TBytes Pixels;  // R, G, B per pixel
};

// Runs ilbmtoppm on AFile; false when the tool fails.
bool DecodeWithIlbmtoppm(const TBytes& AFile, TIlbmPpm& APpm) {
  const fs::path dir = fs::temp_directory_path() / ("cv_amiga_ilbm_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path in = dir / "picture.iff", out = dir / "picture.ppm";
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(AFile.data()), std::streamsize(AFile.size()));
  const std::string command = "ilbmtoppm '" + in.string() + "' > '" + out.string() + "' 2>/dev/null";
  const bool ok = std::system(command.c_str()) == 0;
  std::ifstream ppm(out, std::ios::binary);
  std::string magic;
  int32_t maxval = 0;
  ppm >> magic >> APpm.Width >> APpm.Height >> maxval;
  ppm.get();
  APpm.Pixels.assign(std::istreambuf_iterator<char>(ppm), {});
  fs::remove_all(dir);
  return ok && magic == "P6" && maxval == 255 && APpm.Pixels.size() == size_t(APpm.Width) * size_t(APpm.Height) * 3;
}

// Compares the decoded picture with our preview, channel values shifted
// right by AShift (0: exact, 4: the top 4 bits). With AIndexes, only pixels
// of index 32 and above (the half-bright copies) are shifted.
void ExpectSamePicture(const TRun& ARun, int32_t AShift, const std::vector<int32_t>* AIndexes = nullptr) {
  TIlbmPpm ppm;
  ASSERT_TRUE(DecodeWithIlbmtoppm(ARun.File(), ppm));
  ASSERT_EQ(ppm.Width, ARun.Result->Width());
  ASSERT_EQ(ppm.Height, ARun.Result->Height());
  int32_t mismatches = 0;
  for (int32_t y = 0; y < ppm.Height; ++y)
    for (int32_t x = 0; x < ppm.Width; ++x) {
      const TCvStdRGBColor ours = ARun.Result->GetStdRGB(x, y);
      const int32_t shift =
          AIndexes && (*AIndexes)[size_t(y) * size_t(ppm.Width) + size_t(x)] < 32 ? 0 : AShift;
      const uint8_t* theirs = ppm.Pixels.data() + (size_t(y) * size_t(ppm.Width) + size_t(x)) * 3;
      const bool same = (ours.R >> shift) == (theirs[0] >> shift) && (ours.G >> shift) == (theirs[1] >> shift) &&
                        (ours.B >> shift) == (theirs[2] >> shift);
      if (!same && ++mismatches <= 3)
        ADD_FAILURE() << "pixel " << x << "," << y << ": ours " << int(ours.R) << " " << int(ours.G) << " "
                      << int(ours.B) << ", ilbmtoppm " << int(theirs[0]) << " " << int(theirs[1]) << " "
                      << int(theirs[2]);
    }
  EXPECT_EQ(mismatches, 0);
}

const TBitmap32& Picture() {
  static const TBitmap32 picture = ColorfulPicture(83, 37);
  return picture;
}

}  // namespace

TEST(AmigaIlbmtoppm, PlanarFilesDecodeToThePreview) {
  const auto usage2 = [](TCvDestEngineOptions& o) { o.SetPaletteUsage(TCvPaletteUsage::puAllColors); };
  ExpectSamePicture(ConvertWith<TCvAmigaOCSPAL640x256Engine>(Picture(), usage2), 0);
  ExpectSamePicture(ConvertWith<TCvAmigaOCSPAL640x256Engine>(Picture()), 0);
  ExpectSamePicture(ConvertWith<TCvAmigaOCSNTSC320x200Engine>(Picture(),
                                                              [](TCvDestEngineOptions& o) {
                                                                o.SetHAM6(false);
                                                                o.SetPaletteUsage(TCvPaletteUsage::puColorsLessOne);
                                                                o.SetPlaneCount(5);
                                                              }),
                    0);
  ExpectSamePicture(ConvertWith<TCvAmigaOCSPAL640x256Engine>(
                        Picture(), [](TCvDestEngineOptions& o) { o.SetPaletteMode(TCvPaletteMode::pmGray); }),
                    0);
  ExpectSamePicture(ConvertWith<TCvAmigaOCSPAL640x256Engine>(Picture(),
                                                             [](TCvDestEngineOptions& o) { o.SetPlaneCount(1); }),
                    0);
  ExpectSamePicture(ConvertWith<TCvAmigaECSPAL1280x256Engine>(Picture()), 0);
  ExpectSamePicture(ConvertWith<TCvAmigaAGAPAL320x256Engine>(Picture(),
                                                            [](TCvDestEngineOptions& o) { o.SetHAM8(false); }),
                    0);
}

TEST(AmigaIlbmtoppm, ExtraHalfBriteDecodesToThePreviewOnTheTopFourBits) {
  const TRun run = ConvertWith<TCvAmigaOCSPAL320x256Engine>(Picture(), [](TCvDestEngineOptions& o) {
    o.SetHAM6(false);
    o.SetEHB(true);
  });
  const std::vector<int32_t> indexes = BodyIndexes(ChunkMap(run.File()));
  ASSERT_GE(*std::max_element(indexes.begin(), indexes.end()), 32);  // the halves are in the picture
  ExpectSamePicture(run, 4, &indexes);
}

TEST(AmigaIlbmtoppm, HoldAndModifyDecodesToThePreview) {
  const TRun ham6 = ConvertWith<TCvAmigaOCSPAL320x256Engine>(Picture());
  EXPECT_EQ(ham6.Options->GetPalette()->GetRGBQuad(0), 0);
  ExpectSamePicture(ham6, 4);
  const TRun ham8 = ConvertWith<TCvAmigaAGAPAL320x256Engine>(Picture());
  EXPECT_EQ(ham8.Options->GetPalette()->GetRGBQuad(0), 0);
  ExpectSamePicture(ham8, 0);
}
