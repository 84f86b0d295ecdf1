// Every mode of the writer registry, as the window offers it: a panel is
// filed for it, the panel builds on the mode's fresh options and lays out,
// and reading its controls back leaves the options as they were (each
// control shows the value the options hold). No picture is loaded, so that
// walk runs no conversion. Then every mode whose panel offers "Custom":
// the colours chosen in the custom palette become colours of the file.
#include "PanelTestSupport.h"
#include "platforms/CvPlatforms.h"

namespace every_writer_panel_test {

namespace {

using namespace panel_test;

class EveryWriterPanel : public PanelFixture {
protected:
  void SetUp() override {
    PanelFixture::SetUp();
    InitializeDestEngines();
    RegisterPlatformDestEngines();
  }
  void TearDown() override {
    PanelFixture::TearDown();
    EngineList().Clear();
  }
  // Each registered mode's panel on fresh options, no picture loaded;
  // AVisit sees the mode's platform, name and class.
  void WalkPanels(const std::function<void(const std::string&, const TCvDestEngineClass*)>& AVisit) {
    for (int32_t p = 0; p < EngineList().Count(); ++p) {
      const TCvDestSubTypes& list = *EngineList().GetSubTypes(p);
      for (int32_t m = 0; m < list.Count(); ++m) {
        const std::string name = EngineList().Platforms(p) + " / " + list.Strings(m);
        SCOPED_TRACE(name);
        Panel.reset();
        Dest.SetEngine(list.GetEngineClass(m));
        Panel.reset(dynamic_cast<TCvDestEngineUIEx*>(Dest.CreateEngineUI(&Owner)));
        AVisit(name, list.GetEngineClass(m));
      }
    }
    Panel.reset();
  }
};

TEST_F(EveryWriterPanel, EachModeBuildsAPanelShowingItsOptions) {
  // The families' writers are there, not only the "Common" ones.
  ASSERT_GT(EngineList().Count(), 1);
  WalkPanels([&](const std::string&, const TCvDestEngineClass* AClass) {
    EXPECT_NE(FindDestEngineUI(AClass), nullptr) << "no panel filed";
    if (!Panel) {
      ADD_FAILURE() << "no panel built";
      return;
    }
    TCvDestEngineOptions& options = *Dest.Options();
    options.BeginUpdate();
    Panel->ReadControls();
    const bool changed = options.Modified();
    options.EndUpdate();
    EXPECT_FALSE(changed) << "a control shows another value than the options hold";
    Arrange();
  });
}

// A mode offering "Custom", with the palette kind under which its panel
// lets the custom palette be edited and the colours the editor shows.
struct TCustomMode {
  std::string Name;
  const TCvDestEngineClass* Class;
  bool SetsKind;
  TCvPaletteType Kind;
  TCvPalette256 Shown;
};

// A flat gray picture needs one colour of its own; the chosen colour is far
// from it, so only the custom palette can bring it into the result and the
// files. Two choices give two different files (where the mode writes any in
// "Custom"), each result holding its own colour.
TEST_F(EveryWriterPanel, CustomColoursReachTheFiles) {
  std::vector<TCustomMode> modes;
  TCvPalette256 shown;
  TCvDestEngineUIEx::EditPaletteHook = [&](TCvDestEngineUIEx&, TCvPalette256& APalette, int32_t) {
    shown.AssignColors(&APalette);
  };
  WalkPanels([&](const std::string& AName, const TCvDestEngineClass* AClass) {
    if (!Panel || !Panel->ModeCombo || !Panel->ModeCombo->HasMode(TCvPaletteMode::pmCustom)) return;
    TCvDestEngineOptions& options = *Dest.Options();
    const auto setUp = [&](bool ASetsKind, TCvPaletteType AKind) {
      options.BeginUpdate();
      if (ASetsKind) options.SetPaletteType(AKind);
      options.SetPaletteMode(TCvPaletteMode::pmCustom);
      options.EndUpdate();
      if (!Panel->CanEditPalette()) return false;
      shown.Clear();
      Panel->EditPaletteClick();
      modes.push_back({AName, AClass, ASetsKind, AKind, shown});
      return true;
    };
    if (setUp(false, options.PaletteType())) return;
    TCvCustomPaletteComboBox* kinds = Panel->CustomPaletteCombo;
    for (int i = 0; kinds && i < kinds->count(); ++i) {
      kinds->setCurrentIndex(i);
      if (setUp(true, kinds->GetPaletteType())) return;
    }
    ADD_FAILURE() << "no palette kind lets the custom palette be edited";
  });
  TCvDestEngineUIEx::EditPaletteHook = nullptr;
  ASSERT_FALSE(modes.empty());
  TCvPicture gray(32, 16, 24);
  for (int32_t y = 0; y < 16; ++y) std::fill(gray.ScanLine(y), gray.ScanLine(y) + 3 * 32, uint8_t(128));
  const TBytes png = EncodePng(gray.View());
  const TCvStdRGBColor targets[2] = {{255, 0, 0}, {0, 0, 255}};
  for (const TCustomMode& mode : modes) {
    SCOPED_TRACE(mode.Name);
    ASSERT_GT(mode.Shown.Count(), 0) << "the editor shows no colours";
    TBytes files[2];
    for (int choice = 0; choice < 2; ++choice) {
      // The custom palette's flags stand for the colours the editor shows.
      const int32_t index = mode.Shown.FindNearestStdRGB(targets[choice]);
      const TCvStdRGBColor chosen = mode.Shown.GetStdRGB(index);
      OpenFile(mode.Class, "gray.png", png, [&](TCvDestEngineOptions& AOptions) {
        TCvColorMask mask;
        mask.set(size_t(index));
        AOptions.BeginUpdate();
        if (mode.SetsKind) AOptions.SetPaletteType(mode.Kind);
        AOptions.SetPaletteMode(TCvPaletteMode::pmCustom);
        AOptions.SetColorMask(mask);
        AOptions.EndUpdate();
      });
      EXPECT_GE(Dest.ResultPalette().FindStdRGB(chosen), 0)
          << ColorName(chosen) << " is not among the result's colours";
      files[choice] = Files();
    }
    if (!files[0].empty() || !files[1].empty()) {
      EXPECT_NE(files[0], files[1]) << "the files do not depend on the chosen colours";
    }
  }
}

}  // namespace

}  // namespace every_writer_panel_test
