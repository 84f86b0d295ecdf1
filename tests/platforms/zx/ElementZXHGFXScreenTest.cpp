// The HGFX screen shared by the planar and hold-and-modify writers: which
// plane bits a pixel value sets, the mirror, and where the palette goes.
#include <gtest/gtest.h>

#include <vector>

#include "core/CvExceptions.h"
#include "platforms/zx/CvPlatformElementZX.h"
#include "platforms/zx/CvSavePlatformElementZXHGFX.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace element_zxhgfx_screen_test {

using namespace CvSavePlatformElementZX;
using CvPlatformElementZX::GetHGFXFileSize;
using CvPlatformElementZX::GetHGFXHAMFileSize;

TEST(ElementZXHGFXScreen, FileSizes) {
  struct Row {
    int32_t W, H, P;
    int64_t Size;
  };
  for (const Row& r : {Row{256, 192, 1, 6150}, Row{256, 192, 3, 18456}, Row{256, 192, 8, 49920},
                       Row{512, 192, 8, 99072}, Row{512, 384, 4, 98352}, Row{512, 384, 1, 24582}})
    EXPECT_EQ(GetHGFXFileSize(r.W, r.H, r.P), r.Size) << r.W << "x" << r.H << " P" << r.P;
  EXPECT_EQ(GetHGFXHAMFileSize(256, 192), 49344);
  EXPECT_EQ(GetHGFXHAMFileSize(512, 192), 98496);
}

TEST(ElementZXHGFXScreen, PixelBitsGoToTheirPlanes) {
  std::vector<uint8_t> bytes(size_t(GetHGFXFileSize(256, 192, 8)));
  TCvElementZXHGFXScreen screen(256, 192, 8, bytes);
  // 0x85: planes 0, 2 and 7; pixel (9, 2) is bit 6 of byte 2 * 32 + 1.
  screen.SetPixel(9, 2, 0x85);
  for (int32_t p = 0; p < 8; ++p)
    EXPECT_EQ(bytes[size_t(p) * 6144 + 65], (p == 0 || p == 2 || p == 7) ? 0x40 : 0) << "plane " << p;
  // Writing 5 over it clears plane 7 and keeps the neighbours.
  screen.SetPixel(8, 2, 1);
  screen.SetPixel(9, 2, 5);
  EXPECT_EQ(bytes[65], 0xC0);
  EXPECT_EQ(bytes[2 * 6144 + 65], 0x40);
  EXPECT_EQ(bytes[7 * 6144 + 65], 0);

  screen.SetMirrored(true);
  screen.SetPixel(0, 0, 3);
  EXPECT_EQ(bytes[31], 0x01);
  EXPECT_EQ(bytes[6144 + 31], 0x01);
  EXPECT_THROW(screen.SetPixel(256, 0, 1), Exception);
}

TEST(ElementZXHGFXScreen, PaletteFollowsTheLastPlane) {
  std::vector<uint8_t> bytes(size_t(GetHGFXFileSize(256, 192, 2)), 0xEE);
  TCvElementZXHGFXScreen screen(256, 192, 2, bytes);
  TCvPalette256 palette;
  palette.AddStdRGB({10, 20, 30});
  palette.AddStdRGB({40, 50, 60});
  screen.WritePalette(palette);
  const std::vector<uint8_t> tail(bytes.begin() + 12288, bytes.end());
  EXPECT_EQ(tail, (std::vector<uint8_t>{30, 20, 10, 60, 50, 40, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
  for (int32_t i = 0; i < 3; ++i) palette.AddStdRGB({0, 0, 0});
  EXPECT_THROW(screen.WritePalette(palette), Exception);
}

}  // namespace element_zxhgfx_screen_test
