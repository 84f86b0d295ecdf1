// Pictures of the Corvette, DVK KCGD and Soyuz-Neon writers' option panels.
// Part of the cv_shots tool.
#include <gtest/gtest.h>

#include "panels/PanelTestSupport.h"
#include "platforms/eastern/CvSavePlatformCorvette.h"
#include "platforms/eastern/CvSavePlatformDVK.h"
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
}

}  // namespace eastern_shots
