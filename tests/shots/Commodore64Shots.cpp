// Pictures of the Commodore 64 writers' option panels. Part of the cv_shots tool.
#include <gtest/gtest.h>

#include "panels/PanelTestSupport.h"
#include "platforms/western/CvSavePlatformCommodore64.h"

namespace commodore64_shots {

using namespace panel_test;
using namespace CvSavePlatformCommodore64;

class Commodore64Panels : public PanelFixture {};

TEST_F(Commodore64Panels, Shots) {
  Open<TCvCommandore320x200Engine>(RainbowPicture(320, 200));
  Shot("c64-hires");
  Open<TCvCommandore160x200Engine>(RainbowPicture(320, 200));
  Shot("c64-multicolour");
}

}  // namespace commodore64_shots
