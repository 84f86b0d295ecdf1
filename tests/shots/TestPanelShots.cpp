// A picture of the panel framework's test panel (every group builder) for a
// person to look at. Part of the cv_shots tool.
#include <gtest/gtest.h>

#include <QTest>

#include <memory>

#include "app/controls/ComponentTestSupport.h"
#include "app/controls/CvDest.h"
#include "app/controls/CvSource.h"
#include "app/controls/TestPanel.h"
#include "shell/velShellForm.h"

namespace {

using namespace test_panel;

TEST(TestPanelShots, EveryGroup) {
  RegisterDestEngineUI(CvEngineClass<TStandInEngine>(), &MakeTestPanel);
  QWidget owner;
  TCvSource source;
  TCvDest dest;
  dest.SetEngine(CvEngineClass<TStandInEngine>());
  source.LoadFromStream("p.png", EncodePng(components::SolidPicture(320, 200, 10, 20, 30).View()));
  dest.SetSource(&source);
  std::unique_ptr<TTestPanel> panel(dynamic_cast<TTestPanel*>(dest.CreateEngineUI(&owner)));
  ASSERT_TRUE(panel);
  // The shell UI at 96 by 96 dpi supplies the font and the character-based metrics.
  std::unique_ptr<TvelShellUI> ui = TvelShellUI::Create(nullptr, 96, 96);
  panel->setFont(ui->Font());
  // The width is 70 characters, and the height of 1000 is provisional: ArrangeControls advances
  // `top` past the last group, and the panel is then shrunk to that height.
  panel->resize(ui->CharsToWidth(70), 1000);
  panel->UpdateMetrics(*ui);
  int32_t top = 0;
  panel->ArrangeControls(*ui, top);
  panel->resize(panel->width(), top);
  panel->show();
  QTest::qWait(100);
  EXPECT_TRUE(panel->grab().save(qEnvironmentVariable("CV_SHOTS_DIR") + "/panel.png"));
  // The panel is destroyed before its UI registration is removed.
  panel.reset();
  RegisterDestEngineUI(CvEngineClass<TStandInEngine>(), nullptr);
}

}  // namespace
