// Pictures of the Elektronika KR-04 and Okean-240 writers' option panels.
// Part of the cv_shots tool.
#include <gtest/gtest.h>

#include <QAbstractItemView>

#include "panels/PanelTestSupport.h"
#include "platforms/eastern/CvSavePlatformElektronikaKR04.h"
#include "platforms/eastern/CvSavePlatformOkean240.h"

namespace eastern_shots {

using namespace panel_test;

class EasternPanels : public PanelFixture {};

TEST_F(EasternPanels, Shots) {
  Open<CvSavePlatformOkean240::TCvOkean1Engine>(RainbowPicture(256, 256));
  Shot("okean240-256x256x2");
  // The palette list dropped down, each palette with its picture.
  Panel->PaletteIndexCombo->showPopup();
  QTest::qWait(150);
  ASSERT_TRUE(Panel->PaletteIndexCombo->view()->window()->grab().save(qEnvironmentVariable("CV_SHOTS_DIR") +
                                                                      QStringLiteral("/okean240-palettes.png")));
  Panel->PaletteIndexCombo->hidePopup();
  Open<CvSavePlatformElektronikaKR04::TCvElektronikaKR04EGAGigaEngine>(RainbowPicture(120, 112));
  Shot("kr04-ega-gigascreen");
}

}  // namespace eastern_shots
