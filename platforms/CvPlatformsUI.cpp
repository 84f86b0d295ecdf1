#include "platforms/CvPlatformsUI.h"

void RegisterPlatformDestEngineUIs() {
  // The "Common" panels first, then the families in the writers' order.
}
