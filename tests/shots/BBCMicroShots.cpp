// Pictures of the BBC Micro writers' option panels. Part of the cv_shots tool.
#include <gtest/gtest.h>

#include "panels/PanelTestSupport.h"
#include "platforms/western/CvSavePlatformBBCMicro.h"

namespace bbc_micro_shots {

using namespace panel_test;
using namespace CvSavePlatformBBCMicro;

class BBCMicroPanels : public PanelFixture {};

TEST_F(BBCMicroPanels, Shots) {
  Open<TCvBBCMicro5Engine>(RainbowPicture(160, 256));
  Shot("bbc-mode5");
  Open<TCvBBCMicro2NuLaEngine>(RainbowPicture(160, 256));
  Shot("bbc-nula");
}

}  // namespace bbc_micro_shots
