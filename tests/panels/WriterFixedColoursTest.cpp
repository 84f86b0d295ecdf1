// Every registered writer whose panel offers fixed colours, in every palette
// mode that panel lists, with a fixed colour its full palette does not hold
// (a stored setting, a palette file or the programming interface can hold
// any colour): the conversion either handles it or refuses it in words.
// "Internal error" tells the user nothing.
#include "PanelTestSupport.h"

#include <atomic>
#include <set>

#include "app/controls/CvPaletteComboBoxes.h"
#include "core/CvExceptions.h"
#include "platforms/CvPlatforms.h"

namespace writer_fixed_colours_test {

namespace {

using namespace panel_test;

class WriterFixedColours : public PanelFixture {
protected:
  void SetUp() override {
    PanelFixture::SetUp();
    InitializeDestEngines();
    RegisterPlatformDestEngines();
  }
};

// Colours no machine palette is likely to hold; the first the writer's full
// palette lacks is the one tried. A palette holding all of them (true colour)
// has nothing to refuse.
bool OutsideColour(const TCvPalette& AFull, TCvStdRGBColor& AColour) {
  for (const TCvStdRGBColor c : {TCvStdRGBColor{0x13, 0x6E, 0xB5}, TCvStdRGBColor{0xC1, 0x2D, 0x47},
                                 TCvStdRGBColor{0x5A, 0x9D, 0x0B}}) {
    if (AFull.GetCount() > 0 && AFull.GetStdRGB(AFull.FindNearestStdRGB(c)) == c) continue;
    AColour = c;
    return true;
  }
  return false;
}

// The message of the conversion's error; empty when it converted.
std::string ConvertError(const TCvDestEngineClass& AClass, TCvPaletteMode AMode, const TCvStdRGBColor& AFixed) {
  const std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  std::unique_ptr<TCvStreamList> streams;
  try {
    std::unique_ptr<TCvDestEngine> engine = AClass.Create();
    std::unique_ptr<TCvDestEngineOptions> options = engine->CreateOptions();
    options->BeginUpdate();
    options->SetWidth(16);
    options->SetHeight(16);
    options->SetPaletteMode(AMode);
    TCvPalette256 fixed;
    fixed.AddStdRGB(AFixed);
    options->SetFixedPalette(&fixed);
    options->EndUpdate();
    TBitmap32 picture(options->GetWidth(), options->GetHeight());
    for (int32_t y = 0; y < picture.Height(); ++y)
      for (int32_t x = 0; x < picture.Width(); ++x)
        picture.SetPixel(x, y, CvColor32(uint8_t(x * 16), uint8_t(y * 16), uint8_t((x ^ y) * 8)));
    AClass.Convert(&cancel, picture, nullptr, nullptr, options.get(), &progress, streams);
  } catch (const Exception& e) {
    return e.Message().empty() ? std::string("(no message)") : e.Message();
  }
  return std::string();
}

TEST_F(WriterFixedColours, AColourOutsideThePaletteIsHandledOrRefusedInWords) {
  std::set<std::string> tried;
  for (int32_t p = 0; p < EngineList().Count(); ++p) {
    const TCvDestSubTypes& modes = *EngineList().GetSubTypes(p);
    for (int32_t m = 0; m < modes.Count(); ++m) {
      const TCvDestEngineClass& engineClass = *modes.GetEngineClass(m);
      const std::string name = EngineList().Platforms(p) + " " + modes.Strings(m);
      std::unique_ptr<TCvDestEngine> engine = engineClass.Create();
      std::unique_ptr<TCvDestEngineOptions> options = engine->CreateOptions();
      // The panel the window would show: its mode list and whether it
      // offers fixed colours at all.
      const TCvDestEngineUIFactory factory = FindDestEngineUI(&engineClass);
      std::unique_ptr<TCvDestEngineUIEx> panel(dynamic_cast<TCvDestEngineUIEx*>(
          factory ? factory(&Owner, options.get()) : engine->CreateUI(&Owner, options.get())));
      if (!panel || !panel->FixedPaletteCombo || !panel->ModeCombo) continue;
      TCvStdRGBColor outside{};
      if (!OutsideColour(*options->GetFullPalette(), outside)) continue;
      for (int32_t k = 0; k < CvPaletteModeCount; ++k) {
        const TCvPaletteMode mode = TCvPaletteMode(k);
        if (!panel->ModeCombo->HasMode(mode)) continue;
        tried.insert(name);
        EXPECT_NE(ConvertError(engineClass, mode, outside), "Internal error") << name << ", palette mode " << k;
      }
    }
  }
  // The walk reached the writers that offer fixed colours.
  EXPECT_TRUE(tried.count("DVK KCGD 400x240x4"));
  EXPECT_TRUE(tried.count("Amstrad CPC 1 320x200x2"));
}

}  // namespace

}  // namespace writer_fixed_colours_test
