// The shared main of the Qt test programs.
#include "app/controls/QtTestMain.h"
