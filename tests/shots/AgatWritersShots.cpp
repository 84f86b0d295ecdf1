// Pictures of the Agat writers' option panels. Part of the cv_shots tool.
#include <gtest/gtest.h>

#include "panels/PanelTestSupport.h"
#include "platforms/eastern/CvSavePlatformAgat.h"

namespace agat_writers_shots {

using namespace panel_test;
using namespace CvSavePlatformAgat;

class AgatWritersPanels : public PanelFixture {};

TEST_F(AgatWritersPanels, Shots) {
  Open<TCvAgat7Engine128x256Ex>(RainbowPicture(128, 256));
  Shot("agat-128x256x4-gigascreen");
  Open<TCvAgat7Engine128x128PCHG>(RainbowPicture(128, 128));
  Shot("agat-128x128x4-pchg");
}

}  // namespace agat_writers_shots
