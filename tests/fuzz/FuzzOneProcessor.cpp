// Linked into every fuzz target. Jobs split over the pool's threads would
// share the fuzzer's coverage counters, each write fighting the others for
// the same cache lines, and a decode that takes milliseconds alone then
// takes seconds: the targets run as on a machine of one processor.
#include <cstdint>

#include "core/CvThreadJob.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetProcessorCountForTesting(1);
  return 0;
}
