#pragma once
#include <QString>

// The temporary folder the test program's settings live in.
QString TestSettingsFolder();
