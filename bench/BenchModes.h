#pragma once
// The writer mode a benchmark measures, by its platform and mode names as
// the lists show them; null when this build has no such mode.
#include <string>

#include "app/dests/CvDestEngines.h"

inline const TCvDestEngineClass* FindBenchMode(const std::string& APlatform, const std::string& AMode) {
  const int32_t platform = EngineList().IndexOfPlatform(APlatform);
  if (platform < 0) return nullptr;
  const TCvDestSubTypes& modes = *EngineList().GetSubTypes(platform);
  for (int32_t m = 0; m < modes.Count(); ++m)
    if (modes.Strings(m) == AMode) return modes.GetEngineClass(m);
  return nullptr;
}
