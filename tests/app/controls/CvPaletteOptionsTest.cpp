// The palette section of the option panels: the coupled plane/EHB/HAM and
// usage rules (on their own and on test panels), the palette lists with the
// palette library, and the item pictures of palette lists.
#include <gtest/gtest.h>

#include <QApplication>

#include <memory>
#include <string>
#include <vector>

#include "app/controls/CvDestEngineUI.h"
#include "app/controls/CvPaletteCoupling.h"
#include "app/controls/CvPaletteLibrary.h"
#include "core/CvExceptions.h"

namespace {

using TUsage = TCvPaletteUsage;
using TMode = TCvPaletteMode;

// Gives the options a fixed default size of 64 by 64, packed by CvMakePair.
class TTestOptions : public TCvDestEngineOptions {
public:
  uint64_t GetDefaultSize() const override { return CvMakePair(64, 64); }
};

// Which palette-section builders a test panel calls.
struct TPanelKind {
  int32_t MaxPlanes = 0;  // 0: no plane count
  bool Ehb = false, Ham6 = false, Ham8 = false;
  // Bit sets of the usages and modes the panel's lists offer; 0 builds no list at all.
  TCvDestEngineUIEx::TUsageSet Usages = 0;
  TCvDestEngineUIEx::TModeSet Modes = 0;
  bool FillAsBorder = false;
};

class TTestPanel : public TCvDestEngineUIEx {
public:
  // The constructor calls only the builders that AKind asks for, in a fixed order. Panels built
  // without EHB or HAM may leave those check box pointers null, so the tests check them before
  // use.
  TTestPanel(QWidget* AOwner, TCvDestEngineOptions* AOptions, const TPanelKind& AKind)
      : TCvDestEngineUIEx(AOwner, AOptions) {
    // The position controls are built here with true as the second argument, which the usage tests
    // need in order to have FillAsBorderCheckBox.
    if (AKind.FillAsBorder) CreatePositionControls({}, true);
    if (AKind.MaxPlanes > 0) CreatePlaneCountControls(1, AKind.MaxPlanes);
    if (AKind.Ehb) CreateEhbControls();
    if (AKind.Ham6) CreateHam6Controls();
    if (AKind.Ham8) CreateHam8Controls();
    if (AKind.Usages) CreateUsageControls(AKind.Usages);
    if (AKind.Modes) CreateModeControls(AKind.Modes);
  }
  // Each run of the change flow is counted before it is passed on, so a test can check that one
  // user action reads the controls exactly once.
  void ReadControls() override {
    ++Flows;
    TCvDestEngineUIEx::ReadControls();
  }
  // Lets a test decide whether the panel allows palette editing.
  bool CanEditPalette() const override { return CanEdit; }
  int Flows = 0;
  bool CanEdit = true;
};

// AfterConstruction and then UpdateEnabling run after the constructor has built the controls,
// giving the panel its starting state and enabling.
std::unique_ptr<TTestPanel> MakePanel(TCvDestEngineOptions& AOptions, const TPanelKind& AKind) {
  auto panel = std::make_unique<TTestPanel>(nullptr, &AOptions, AKind);
  panel->AfterConstruction();
  panel->UpdateEnabling();
  return panel;
}

// Black-and-white, gray and colour: the mode set used by the coupling panels.
constexpr TCvDestEngineUIEx::TModeSet CModes =
    TCvDestEngineUIEx::ModeBit(TMode::pmBlackWhite) | TCvDestEngineUIEx::ModeBit(TMode::pmGray) |
    TCvDestEngineUIEx::ModeBit(TMode::pmColor);
constexpr TCvDestEngineUIEx::TUsageSet CAllUsages = 7;

// ---------------------------------------------------------------------------
// Coupled plane count, EHB and HAM

enum class TAction { Planes, ClickEhb, ClickHam6, ClickHam8 };

struct TCouplingCase {
  const char* Name;
  bool Ham8Panel;  // planes 1..8 with HAM8; otherwise planes 1..6 with EHB and HAM6
  int32_t Planes;
  bool Ehb, Ham6, Ham8;
  TAction Action;
  int32_t Value;  // the new plane count for TAction::Planes
  int32_t ExpPlanes;
  bool ExpEhb, ExpHam6, ExpHam8;
  // Whether the mode list is enabled afterwards. In every row it is false exactly when EHB or a
  // HAM box ends checked.
  bool ExpModeEnabled;
  int32_t ExpColorCount;  // of the usage texts (EHB/HAM6 panel only)
};

// Each row gives: name, HAM8 panel, starting planes, EHB, HAM6 and HAM8, the action and its value,
// the expected planes, EHB, HAM6 and HAM8, mode enabled, and colour count. The colour count is 2
// to the plane count when neither EHB nor HAM6 is set (4 planes give 16), 32 with EHB at six
// planes, and 16 with HAM6 at six planes.
const TCouplingCase CCouplingCases[] = {
    {"six planes check HAM6", false, 5, false, false, false, TAction::Planes, 6, 6, false, true, false, false, 16},
    {"six planes keep EHB", false, 5, true, false, false, TAction::Planes, 6, 6, true, false, false, false, 32},
    {"four planes clear both", false, 6, false, true, false, TAction::Planes, 4, 4, false, false, false, true, 16},
    {"EHB sets six planes", false, 3, false, false, false, TAction::ClickEhb, 0, 6, true, false, false, false, 32},
    {"EHB replaces HAM6", false, 6, false, true, false, TAction::ClickEhb, 0, 6, true, false, false, false, 32},
    {"EHB off at the top", false, 6, true, false, false, TAction::ClickEhb, 0, 5, false, false, false, true, 32},
    {"HAM6 replaces EHB", false, 6, true, false, false, TAction::ClickHam6, 0, 6, false, true, false, false, 16},
    {"HAM6 off at the top", false, 6, false, true, false, TAction::ClickHam6, 0, 5, false, false, false, true, 32},
    {"HAM8 sets eight planes", true, 4, false, false, false, TAction::ClickHam8, 0, 8, false, false, true, false, 0},
    {"seven planes clear HAM8", true, 8, false, false, true, TAction::Planes, 7, 7, false, false, false, true, 0},
    {"six planes clear HAM8", true, 8, false, false, true, TAction::Planes, 6, 6, false, false, false, true, 0},
    {"eight planes keep HAM8", true, 7, false, false, true, TAction::Planes, 8, 8, false, false, true, false, 0},
    {"HAM8 off keeps eight", true, 8, false, false, true, TAction::ClickHam8, 0, 8, false, false, false, true, 0},
};

// Builds the panel a row needs: planes 1..8 with HAM8 and no usage list, or planes 1..6 with EHB,
// HAM6 and all usages. Both get the three modes.
TPanelKind KindOf(const TCouplingCase& ACase) {
  TPanelKind kind;
  kind.MaxPlanes = ACase.Ham8Panel ? 8 : 6;
  kind.Ehb = kind.Ham6 = !ACase.Ham8Panel;
  kind.Ham8 = ACase.Ham8Panel;
  kind.Usages = ACase.Ham8Panel ? 0 : CAllUsages;
  kind.Modes = CModes;
  return kind;
}

// Applies each rule directly to a TCvPaletteCouplingState, with no widgets. A click is imitated by
// flipping the flag first and then calling the rule, and a plane change stores the new count
// before PlaneCountChanged, so each rule sees the state after the user's action.
TEST(PaletteCoupling, RulesOnTheirOwn) {
  for (const TCouplingCase& c : CCouplingCases) {
    SCOPED_TRACE(c.Name);
    TCvPaletteCouplingState state;
    state.HasPlaneCount = true;
    state.PlaneCount = c.Action == TAction::Planes ? c.Value : c.Planes;
    state.MaxPlaneCount = c.Ham8Panel ? 8 : 6;
    state.HasEhb = state.HasHam6 = !c.Ham8Panel;
    state.HasHam8 = c.Ham8Panel;
    state.Ehb = c.Ehb;
    state.Ham6 = c.Ham6;
    state.Ham8 = c.Ham8;
    switch (c.Action) {
      case TAction::Planes: CvPaletteCoupling::PlaneCountChanged(state); break;
      case TAction::ClickEhb: state.Ehb = !state.Ehb; CvPaletteCoupling::EhbClicked(state); break;
      case TAction::ClickHam6: state.Ham6 = !state.Ham6; CvPaletteCoupling::Ham6Clicked(state); break;
      case TAction::ClickHam8: state.Ham8 = !state.Ham8; CvPaletteCoupling::Ham8Clicked(state); break;
    }
    EXPECT_EQ(state.PlaneCount, c.ExpPlanes);
    EXPECT_EQ(state.Ehb, c.ExpEhb);
    EXPECT_EQ(state.Ham6, c.ExpHam6);
    EXPECT_EQ(state.Ham8, c.ExpHam8);
    EXPECT_EQ(CvPaletteCoupling::ModeEnabled(state), c.ExpModeEnabled);
    // Only the EHB/HAM6 rows carry a colour count; 0 skips the check.
    if (c.ExpColorCount) {
      EXPECT_EQ(CvPaletteCoupling::UsageColorCount(state), c.ExpColorCount);
    }
  }
}

// Runs the same table through real widgets. The options start in gray mode, the action goes
// through the track bar or a check box click, and both the controls and the options must end in
// the expected state.
TEST(PaletteCoupling, RulesOnTestPanels) {
  for (const TCouplingCase& c : CCouplingCases) {
    SCOPED_TRACE(c.Name);
    TTestOptions options;
    options.SetPaletteMode(TMode::pmGray);
    options.SetPlaneCount(c.Planes);
    options.SetEHB(c.Ehb);
    options.SetHAM6(c.Ham6);
    options.SetHAM8(c.Ham8);
    auto panel = MakePanel(options, KindOf(c));
    const int flows = panel->Flows;
    switch (c.Action) {
      case TAction::Planes: panel->PlaneCountTrackBar->setValue(c.Value); break;
      case TAction::ClickEhb: panel->EhbCheckBox->click(); break;
      case TAction::ClickHam6: panel->Ham6CheckBox->click(); break;
      case TAction::ClickHam8: panel->Ham8CheckBox->click(); break;
    }
    // One change flow: the rule's own writes ran no rule again.
    EXPECT_EQ(panel->Flows, flows + 1);
    EXPECT_EQ(panel->PlaneCountTrackBar->value(), c.ExpPlanes);
    if (panel->EhbCheckBox) {
      EXPECT_EQ(panel->EhbCheckBox->isChecked(), c.ExpEhb);
    }
    if (panel->Ham6CheckBox) {
      EXPECT_EQ(panel->Ham6CheckBox->isChecked(), c.ExpHam6);
    }
    if (panel->Ham8CheckBox) {
      EXPECT_EQ(panel->Ham8CheckBox->isChecked(), c.ExpHam8);
    }
    EXPECT_EQ(panel->ModeCombo->isEnabled(), c.ExpModeEnabled);
    // A list disabled once stands at colour; one never disabled keeps the choice.
    const bool disabledOnce = c.Ehb || c.Ham6 || c.Ham8 || !c.ExpModeEnabled;
    EXPECT_EQ(panel->ModeCombo->GetMode(), disabledOnce ? TMode::pmColor : TMode::pmGray);
    EXPECT_EQ(options.PlaneCount(), c.ExpPlanes);
    EXPECT_EQ(options.EHB(), c.ExpEhb);
    EXPECT_EQ(options.HAM8(), c.ExpHam8);
    if (c.ExpColorCount) {
      EXPECT_EQ(panel->UsageCombo->ColorCount(), c.ExpColorCount);
      // The first usage text names one colour fewer than the count: 16 colours give "15 colors".
      EXPECT_EQ(panel->UsageCombo->itemText(0).toStdString(), std::to_string(c.ExpColorCount - 1) + " colors");
    }
  }
}

struct TUsageCase {
  const char* Name;
  TUsage Usage;
  bool FillAsBorder;
  bool ClickBox;     // else the usage list is changed to NewUsage
  TUsage NewUsage;
  TUsage ExpUsage;
  bool ExpFillAsBorder;
};

// Usage and the fill-as-border box follow each other only between all colours and border plus N-1.
// Choosing border checks the box, and choosing all colours clears it. With N-1 colours the box can
// still be toggled, but the usage stays N-1.
const TUsageCase CUsageCases[] = {
    {"border usage checks the box", TUsage::puAllColors, false, false, TUsage::puBorderAndColorsLessOne,
     TUsage::puBorderAndColorsLessOne, true},
    {"all colours unchecks it", TUsage::puBorderAndColorsLessOne, true, false, TUsage::puAllColors,
     TUsage::puAllColors, false},
    {"N-1 colours leaves it", TUsage::puAllColors, true, false, TUsage::puColorsLessOne, TUsage::puColorsLessOne,
     true},
    {"checking turns N into border", TUsage::puAllColors, false, true, TUsage::puAllColors,
     TUsage::puBorderAndColorsLessOne, true},
    {"unchecking turns border into N", TUsage::puBorderAndColorsLessOne, true, true, TUsage::puAllColors,
     TUsage::puAllColors, false},
    {"N-1 colours stays", TUsage::puColorsLessOne, false, true, TUsage::puColorsLessOne, TUsage::puColorsLessOne,
     true},
};

TEST(PaletteCoupling, UsageAndFillAsBorderFollowEachOther) {
  for (const TUsageCase& c : CUsageCases) {
    SCOPED_TRACE(c.Name);
    TTestOptions options;
    options.SetPaletteUsage(c.Usage);
    options.SetFillAsBorder(c.FillAsBorder);
    TPanelKind kind;
    kind.Usages = CAllUsages;
    kind.FillAsBorder = true;
    auto panel = MakePanel(options, kind);
    const int flows = panel->Flows;
    if (c.ClickBox) {
      panel->FillAsBorderCheckBox->click();
    } else {
      // SetUsage followed by Change() make up one user choice, which must cost exactly one flow
      // below.
      panel->UsageCombo->SetUsage(c.NewUsage);
      panel->UsageCombo->Change();
    }
    EXPECT_EQ(panel->Flows, flows + 1);
    EXPECT_EQ(panel->UsageCombo->GetUsage(), c.ExpUsage);
    EXPECT_EQ(panel->FillAsBorderCheckBox->isChecked(), c.ExpFillAsBorder);
    EXPECT_EQ(options.PaletteUsage(), c.ExpUsage);
    EXPECT_EQ(options.FillAsBorder(), c.ExpFillAsBorder);
  }
}

// ---------------------------------------------------------------------------
// Lists

std::shared_ptr<TCvPalette256> LibraryPalette(const char* AName, std::initializer_list<TCvStdRGBColor> AColors,
                                              bool AAuto = false) {
  // The entry's file name is the name plus .pal, and AAuto marks it for removal by PurgeAuto.
  auto palette = std::make_shared<TCvPalette256>();
  for (const TCvStdRGBColor& color : AColors) palette->AddStdRGB(color);
  palette->SetName(AName);
  palette->SetFileName(std::string(AName) + ".pal");
  palette->SetAuto(AAuto);
  return palette;
}

class PaletteLists : public ::testing::Test {
protected:
  // Each test starts the controls and ends them again, so the shared library is set up and freed
  // around it.
  void SetUp() override { CvControlsInitialize(); }
  void TearDown() override { CvControlsFinalize(); }
};

TEST_F(PaletteLists, SelectionSurvivesTheLibraryAndFallsBackWhenRemoved) {
  TCvPaletteList& library = *PaletteLibrary();
  const auto kept = LibraryPalette("kept", {{1, 2, 3}});
  const auto passing = LibraryPalette("passing", {{4, 5, 6}}, true);
  library.AddOrReplace(kept);
  TCvPaletteComboBox combo;
  // Items 0 and 9 are RGB888 and RGB111, so the fixed palette types come first in the list.
  ASSERT_EQ(combo.itemText(0), QStringLiteral("RGB888"));
  ASSERT_EQ(combo.itemText(9), QStringLiteral("RGB111"));
  int changes = 0;
  combo.OnChange = [&] { ++changes; };

  // Selecting a library palette fires OnChange once. Adding another entry to the library keeps
  // that selection, and the list reports the type as ptColored.
  combo.SetPalette(kept.get());
  EXPECT_EQ(changes, 1);
  library.AddOrReplace(passing);
  EXPECT_EQ(combo.GetPalette(), kept.get());
  EXPECT_EQ(combo.GetPaletteType(), TCvPaletteType::ptColored);
  // A selected type also survives a library change, and GetPalette then returns null.
  combo.SetPaletteType(TCvPaletteType::ptRGB333);
  library.AddOrReplace(LibraryPalette("later", {{7, 8, 9}}));
  EXPECT_EQ(combo.currentText(), QStringLiteral("RGB333"));
  EXPECT_EQ(combo.GetPalette(), nullptr);

  // When the selected auto palette is purged, the list falls back to index 0 (RGB888) without
  // firing OnChange.
  combo.SetPalette(passing.get());
  changes = 0;
  library.PurgeAuto();
  EXPECT_EQ(combo.currentIndex(), 0);
  EXPECT_EQ(combo.GetPaletteType(), TCvPaletteType::ptRGB888);
  EXPECT_EQ(changes, 0);
  // An unlisted palette falls back too, and so quietly.
  TCvPalette256 stranger;
  combo.SetPalette(&stranger);
  EXPECT_EQ(combo.currentIndex(), 0);
  EXPECT_EQ(changes, 0);

  // A fixed list whose palette is purged falls back to None with a null palette.
  TCvFixedPaletteComboBox fixed;
  TCvPalette256 full;
  for (uint8_t i = 0; i < 8; ++i) full.AddRGB(i, i, i);
  const auto six = LibraryPalette("six", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}}, true);
  library.AddOrReplace(six);
  fixed.SetFullPalette(&full);
  fixed.SetPalette(six.get());
  ASSERT_EQ(fixed.GetPalette(), six.get());
  library.PurgeAuto();
  EXPECT_EQ(fixed.currentText(), QStringLiteral("None"));
  EXPECT_EQ(fixed.GetPalette(), nullptr);
}

// Offers no palette whose name starts with "x".
class TPickyFixedCombo : public TCvFixedPaletteComboBox {
public:
  TPickyFixedCombo() { FillItems(); }
  bool AcceptPalette(const TCvPalette256* APalette) const override { return APalette->Name()[0] != 'x'; }
};

// Against a full palette of eight reds (0, 10, ..., 70), the plain list offers six, xsix and two
// in the order they were added, leaving out eight, seven and "foreign six". Without a full palette
// it offers None alone, and AcceptPalette narrows the list further.
TEST_F(PaletteLists, FixedListOffersOnlyFittingPalettes) {
  TCvPaletteList& library = *PaletteLibrary();
  TCvPalette256 full;
  for (uint8_t i = 0; i < 8; ++i) full.AddRGB(uint8_t(10 * i), 0, 0);
  const auto colors = [](int32_t ACount) {
    std::vector<TCvStdRGBColor> list;
    for (int32_t i = 0; i < ACount; ++i) list.push_back({uint8_t(10 * i), 0, 0});
    return list;
  };
  const auto add = [&](const char* AName, const std::vector<TCvStdRGBColor>& AColors) {
    auto palette = LibraryPalette(AName, {});
    for (const TCvStdRGBColor& color : AColors) palette->AddStdRGB(color);
    library.AddOrReplace(palette);
    return palette;
  };
  add("eight", colors(8));
  add("seven", colors(7));
  const auto six = add("six", colors(6));
  add("foreign six", {{1, 1, 1}, {0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0}});
  add("xsix", colors(6));
  add("two", colors(2));

  const auto offered = [](const QComboBox& ACombo) {
    std::vector<std::string> names;
    for (int i = 0; i < ACombo.count(); ++i) names.push_back(ACombo.itemText(i).toStdString());
    return names;
  };
  TCvFixedPaletteComboBox plain;
  EXPECT_EQ(offered(plain), std::vector<std::string>({"None"}));
  plain.SetFullPalette(&full);
  EXPECT_EQ(offered(plain), std::vector<std::string>({"None", "six", "xsix", "two"}));
  TPickyFixedCombo picky;
  picky.SetFullPalette(&full);
  EXPECT_EQ(offered(picky), std::vector<std::string>({"None", "six", "two"}));

  // The options rebuild their full palette at every change: the list keeps
  // its own copy, so a freed one is never read at the next refill.
  {
    auto passing = std::make_unique<TCvPalette256>();
    passing->Assign(&full);
    picky.SetFullPalette(passing.get());
  }
  // A later library change refills the list from its own copy, so the new five-colour palette is
  // appended.
  add("later five", colors(5));
  EXPECT_EQ(offered(picky), std::vector<std::string>({"None", "six", "two", "later five"}));

  // The strip shows the choice, empty for "None".
  TCvDestPalette strip;
  plain.SetStrip(&strip);
  plain.SetPalette(six.get());
  EXPECT_EQ(strip.Palette().Count(), 6);
  plain.SetPalette(nullptr);
  EXPECT_EQ(strip.Palette().Count(), 0);
}

// The texts start out built for 16 colours. SetColorCount(64) rewrites all three (63, border + 63,
// 64) but keeps the selected usage and fires neither OnChange nor currentIndexChanged.
TEST(PaletteUsageList, ColorCountRewritesTheTextsQuietly) {
  TCvPaletteUsageComboBox combo;
  for (TUsage usage : {TUsage::puColorsLessOne, TUsage::puBorderAndColorsLessOne, TUsage::puAllColors})
    combo.AddUsage(usage);
  EXPECT_EQ(combo.itemText(1), QStringLiteral("Border + 15 colors"));
  combo.SetUsage(TUsage::puBorderAndColorsLessOne);
  int changes = 0, indexSignals = 0;
  combo.OnChange = [&] { ++changes; };
  QObject::connect(&combo, &QComboBox::currentIndexChanged, [&] { ++indexSignals; });
  combo.SetColorCount(64);
  EXPECT_EQ(combo.itemText(0), QStringLiteral("63 colors"));
  EXPECT_EQ(combo.itemText(1), QStringLiteral("Border + 63 colors"));
  EXPECT_EQ(combo.itemText(2), QStringLiteral("64 colors"));
  EXPECT_EQ(combo.GetUsage(), TUsage::puBorderAndColorsLessOne);
  EXPECT_EQ(changes + indexSignals, 0);
}

// The edit button is enabled only while the mode is Custom and the panel's CanEditPalette allows
// it. The mode reaches the options either way.
TEST(PaletteModeList, CaptionsAndEditButton) {
  TTestOptions options;
  TPanelKind kind;
  kind.Modes = TCvDestEngineUIEx::ModeBit(TMode::pmBlackWhite) | TCvDestEngineUIEx::ModeBit(TMode::pmColor) |
               TCvDestEngineUIEx::ModeBit(TMode::pmCustom);
  options.SetPaletteMode(TMode::pmBlackWhite);
  auto panel = MakePanel(options, kind);
  TCvPaletteModeComboBox& combo = *panel->ModeCombo;
  ASSERT_EQ(combo.count(), 3);
  EXPECT_EQ(combo.itemText(1).toStdString(), "\xD0\xA1olor");
  EXPECT_EQ(combo.itemText(2), QStringLiteral("Custom"));
  ASSERT_NE(panel->EditPaletteButton, nullptr);
  EXPECT_FALSE(panel->EditPaletteButton->isEnabled());
  for (bool canEdit : {true, false}) {
    panel->CanEdit = canEdit;
    combo.SetMode(TMode::pmCustom);
    combo.Change();
    EXPECT_EQ(panel->EditPaletteButton->isEnabled(), canEdit);
    EXPECT_EQ(options.PaletteMode(), TMode::pmCustom);
  }
  combo.SetMode(TMode::pmColor);
  combo.Change();
  EXPECT_FALSE(panel->EditPaletteButton->isEnabled());
}

// Selecting a value a list was never given throws. The usage list throws an Exception reading
// "Internal error"; the mode and palette-type lists throw an EOSError, which osError87 checks for
// its code and message. osError87 returns false when nothing is thrown.
TEST(PaletteErrors, UnlistedValuesRaiseTheirErrors) {
  const auto osError87 = [](const std::function<void()>& AAction) {
    try {
      AAction();
    } catch (const EOSError& e) {
      return e.ErrorCode() == 87 && std::string(e.what()) == "The parameter is incorrect.";
    }
    return false;
  };
  TCvPaletteUsageComboBox usage;
  usage.AddUsage(TUsage::puAllColors);
  try {
    usage.SetUsage(TUsage::puColorsLessOne);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Internal error");
  }
  TCvPaletteModeComboBox mode;
  mode.AddMode(TMode::pmGray);
  EXPECT_TRUE(osError87([&] { mode.SetMode(TMode::pmCustom); }));
  TCvCustomPaletteComboBox types;
  types.AddPaletteType(TCvPaletteType::ptPulsar);
  EXPECT_TRUE(osError87([&] { types.SetPaletteType(TCvPaletteType::ptAlone); }));

  // A builder selecting the options' value that it does not offer.
  TTestOptions options;
  options.SetPaletteMode(TMode::pmGray);
  TPanelKind kind;
  kind.Modes = TCvDestEngineUIEx::ModeBit(TMode::pmBlackWhite);
  // The throw comes from building the panel, because the options' gray mode is not among the
  // offered modes.
  EXPECT_TRUE(osError87([&] { MakePanel(options, kind); }));
  // EHB checked on a panel whose mode list has no colour mode.
  options.SetEHB(true);
  kind.Modes = TCvDestEngineUIEx::ModeBit(TMode::pmGray);
  kind.Ehb = true;
  EXPECT_TRUE(osError87([&] { MakePanel(options, kind); }));
}

// ---------------------------------------------------------------------------
// Item pictures

TEST(PaletteImage, CellsCrossesAndTransparentMargin) {
  // 24 x 6: cells of 5 pixels, two colours, then crosses.
  QImage image(24, 6, QImage::Format_RGB32);
  QImage mask(24, 6, QImage::Format_RGB32);
  TCvPalette256 palette;
  palette.AddRGB(255, 0, 0);
  palette.AddRGB(0, 255, 0);
  // The image is 3 + 4*5 + 1 = 24 wide: a 3-pixel margin, then four 5-pixel cells that share gray
  // lines at x 3, 8, 13, 18 and 23. The margin is window colour in the image and white in the
  // mask, while the mask is black everywhere else.
  TCvDestEngineUIEx::DrawPaletteImage(&palette, image, mask);
  const char* const expected[] = {
      "...ggggggggggggggggggggg",  //
      "...gRRRRgGGGGggWWgggWWgg",  //
      "...gRRRRgGGGGgWggWgWggWg",  //
      "...gRRRRgGGGGgWggWgWggWg",  //
      "...gRRRRgGGGGggWWgggWWgg",  //
      "...ggggggggggggggggggggg",
  };
  const QRgb window = QApplication::palette().color(QPalette::Window).rgb();
  const QRgb gray = CvGrayTextColor().rgb();
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 24; ++x) {
      QRgb want = 0;
      switch (expected[y][x]) {
        case '.': want = window; break;
        case 'g': want = gray; break;
        case 'W': want = qRgb(255, 255, 255); break;
        case 'R': want = qRgb(255, 0, 0); break;
        case 'G': want = qRgb(0, 255, 0); break;
      }
      // Only the RGB bits are compared, so alpha is ignored.
      EXPECT_EQ(image.pixel(x, y) & 0xFFFFFF, want & 0xFFFFFF) << x << "," << y;
      EXPECT_EQ(mask.pixel(x, y) & 0xFFFFFF, x < 3 ? 0xFFFFFFu : 0u) << x << "," << y;
    }

  // Without a palette every cell is crossed.
  TCvDestEngineUIEx::DrawPaletteImage(nullptr, image, mask);
  // The first cell now shows the crossed pattern seen at x 13 to 17 above, shifted to x 3: white
  // at (5, 1), gray at (5, 2), and gray at x 4 of row 1.
  EXPECT_EQ(image.pixel(5, 1) & 0xFFFFFF, qRgb(255, 255, 255) & 0xFFFFFF);
  EXPECT_EQ(image.pixel(5, 2) & 0xFFFFFF, gray & 0xFFFFFF);
  EXPECT_EQ(image.pixel(4, 1) & 0xFFFFFF, gray & 0xFFFFFF);
}

}  // namespace
