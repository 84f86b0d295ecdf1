// Pictures of the Elektronika MS 0515, PMD 85 and Specialist option panels
// for a person to look at. Part of the cv_shots tool.
#include <gtest/gtest.h>

#include "panels/PanelTestSupport.h"
#include "platforms/eastern/CvSavePlatformElectronikaMS0515.h"
#include "platforms/eastern/CvSavePlatformPMD85.h"
#include "platforms/eastern/CvSavePlatformSpecialist.h"

namespace eastern_cells_shots {

using namespace panel_test;

class EasternCellsPanels : public PanelFixture {};

TEST_F(EasternCellsPanels, Shots) {
  Open<CvSavePlatformElectronikaMS0515::TCvMS0515Engine>(RainbowPicture(320, 200));
  Shot("ms0515-320x200x4");
  Open<CvSavePlatformPMD85::TCvPMD85Engine>(RainbowPicture(320, 200));
  Pick(Panel->CustomPaletteCombo, 6);
  Convert();
  Shot("pmd85-288x256x2-custom");
  Open<CvSavePlatformSpecialist::TCvSpecialistMXEngine>(RainbowPicture(320, 200));
  Shot("specialist-384x256-mx");
}

}  // namespace eastern_cells_shots
