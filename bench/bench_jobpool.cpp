// Cost of one parallel step on the job pool, without any work in it:
// list creation, 8 empty jobs, Run, and freeing the list.
#include "core/CvThreadJob.h"

#include <benchmark/benchmark.h>

static void BM_JobListRun8EmptyJobs(benchmark::State& AState) {
  for (auto _ : AState) {
    TCvJobList list;
    for (int i = 0; i < 8; ++i) list.AddNew<TCvJob>();
    list.Run(nullptr);
  }
}
BENCHMARK(BM_JobListRun8EmptyJobs)->UseRealTime();
