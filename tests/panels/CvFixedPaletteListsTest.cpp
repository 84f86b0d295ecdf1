// The fixed-palette lists of the writers' panels offer only palettes the mode
// can show at once: a larger one could only end each conversion in an error.
#include "PanelTestSupport.h"

#include "platforms/amiga-atari/CvSavePlatformAmiga.h"
#include "platforms/msx/CvSavePlatformMSXBitmap.h"
#include "platforms/msx/CvSavePlatformV9990.h"
#include "platforms/zx/CvSavePlatformElementZXHGFX.h"

namespace {

using namespace panel_test;

class FixedPaletteLists : public PanelFixture {
protected:
  // A library palette of ACount colours of the mode's full palette, black
  // first (the fill colour, which a border usage asks for).
  void AddFromFullPalette(const char* AName, int32_t ACount) {
    const TCvPalette& full = *Dest.Options()->GetFullPalette();
    auto palette = std::make_shared<TCvPalette256>();
    palette->AddStdRGB({0, 0, 0});
    for (int32_t i = 0; i < full.GetCount() && palette->Count() < ACount; ++i) {
      const TCvStdRGBColor color = full.GetStdRGB(i);
      if (color.R != 0 || color.G != 0 || color.B != 0) palette->AddStdRGB(color);
    }
    ASSERT_EQ(palette->Count(), ACount);
    palette->SetName(AName);
    palette->SetFileName(std::string(AName) + ".pal");
    PaletteLibrary()->AddOrReplace(palette);
  }
};

TEST_F(FixedPaletteLists, AFourColourModeLeavesOutASixteenColourPalette) {
  struct TCase {
    const char* Name;
    const TCvDestEngineClass* Engine;
    std::function<void(TCvDestEngineUIEx&)> Prepare;
  };
  const std::vector<TCase> cases{
      {"Amiga ECS super-high resolution", CvEngineClass<CvSavePlatformAmiga::TCvAmigaECSPAL1280x256Engine>(), nullptr},
      {"MSX Screen 6", CvEngineClass<CvSavePlatformMSX::TCvMSXScr6Engine>(), nullptr},
      {"V9990 BP2", CvEngineClass<CvSavePlatformMSX::TCvBP2Engine>(), nullptr},
      {"ElementZX HGFX at 2 planes", CvEngineClass<CvSavePlatformElementZX::TCvElementZXHGFX256x192Engine>(),
       [](TCvDestEngineUIEx& APanel) { APanel.PlaneCountTrackBar->setValue(2); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Open(c.Engine, RainbowPicture(32, 24));
    ASSERT_NE(Panel->FixedPaletteCombo, nullptr);
    if (c.Prepare) c.Prepare(*Panel);
    AddFromFullPalette("four", 4);
    AddFromFullPalette("sixteen", 16);
    EXPECT_EQ(Items(Panel->FixedPaletteCombo), std::vector<std::string>({"None", "four"}));
  }
}

}  // namespace
