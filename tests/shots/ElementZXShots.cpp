// Pictures of the ElementZX layered, planar and hold-and-modify panels for a
// person to look at. Part of the cv_shots tool.
#include <gtest/gtest.h>

#include "panels/PanelTestSupport.h"
#include "platforms/zx/CvSavePlatformElementZXHAM.h"
#include "platforms/zx/CvSavePlatformElementZXHGFX.h"
#include "platforms/zx/CvSavePlatformElementZXHRXCLayer.h"

using namespace panel_test;
using namespace CvSavePlatformElementZX;

namespace {

class ElementZXShots : public PanelFixture {};

TEST_F(ElementZXShots, Shots) {
  Open<TCvElementZXHRXCLayerEngine>(RainbowPicture(512, 192));
  Shot("elementzx-hrxc-klayer");
  Open<TCvElementZXHGFX256x192Engine>(RainbowPicture(256, 192));
  Shot("elementzx-hgfx-256x192");
  Open<TCvElementZXHGFX512x384Engine>(RainbowPicture(512, 384));
  Shot("elementzx-hgfx-512x384");
  Open<TCvElementZXHGFXHAM512x192Engine>(RainbowPicture(512, 192));
  Shot("elementzx-hgfx-ham-512x192");
}

}  // namespace
