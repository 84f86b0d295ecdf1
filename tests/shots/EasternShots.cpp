// Pictures of the eastern machines' writers' option panels: Corvette, DVK
// KCGD, Soyuz-Neon, Elektronika KR-04 and Okean-240. Part of the cv_shots tool.
#include <gtest/gtest.h>

#include <QAbstractItemView>

#include "panels/PanelTestSupport.h"
#include "platforms/eastern/CvSavePlatformCorvette.h"
#include "platforms/eastern/CvSavePlatformDVK.h"
#include "platforms/eastern/CvSavePlatformElektronikaKR04.h"
#include "platforms/eastern/CvSavePlatformOkean240.h"
#include "platforms/eastern/CvSavePlatformSoyuzNeon.h"

namespace eastern_shots {

using namespace panel_test;

class EasternPanels : public PanelFixture {};

TEST_F(EasternPanels, Shots) {
  Open<CvSavePlatformCorvette::TCvCorvetteEngine>(RainbowPicture(512, 256));
  Shot("corvette");
  Open<CvSavePlatformDVK::TCvDvkEngine>(RainbowPicture(400, 240));
  Shot("dvk");
  Open<CvSavePlatformSoyuzNeon::TCvSoyuzNeon8Engine>(RainbowPicture(208, 75));
  Shot("soyuz-neon-8");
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
