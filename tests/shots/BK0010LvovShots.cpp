// Pictures of the BK-0011 and Lvov option panels for a person to look at.
// Part of the cv_shots tool.
#include <gtest/gtest.h>

#include "panels/PanelTestSupport.h"
#include "platforms/eastern/CvSavePlatformBK0010.h"
#include "platforms/eastern/CvSavePlatformLvov.h"

namespace bk0010_lvov_shots {

using namespace panel_test;

class BK0010LvovPanels : public PanelFixture {};

TEST_F(BK0010LvovPanels, Shots) {
  Open<CvSavePlatformBK0010::TCvBK1Engine>(RainbowPicture(320, 200));
  Shot("bk-256x256x2");
  Open<CvSavePlatformBK0010::TCvBK2Engine>(RainbowPicture(320, 200));
  Shot("bk-256x256x2-gigascreen");
  Open<CvSavePlatformLvov::TCvLvovEngine>(RainbowPicture(320, 200));
  Shot("lvov-256x256x2");
}

}  // namespace bk0010_lvov_shots
