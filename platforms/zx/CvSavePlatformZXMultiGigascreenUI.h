#pragma once
// The MultiGigascreen writers differ from the gigascreen one only in cell
// geometry and file, so they show its colour panel.
#include "platforms/zx/CvSavePlatformZXGigascreenUI.h"

// Files the gigascreen colour panel under the four MultiGigascreen writers.
void RegisterZXMultiGigascreenDestEngineUIs();
