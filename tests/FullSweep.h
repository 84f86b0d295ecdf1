#pragma once
// Long sweeps over option combinations run a sample under the sanitizers
// (the test command); CV_FULL_SWEEP=1 in the environment runs all of them.

#include <cstdlib>
#include <cstring>

inline bool FullSweep() {
  const char* value = std::getenv("CV_FULL_SWEEP");
  return value && std::strcmp(value, "1") == 0;
}
