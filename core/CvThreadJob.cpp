#include "core/CvThreadJob.h"

#include "core/CvExceptions.h"
#include "core/CvRound.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// A single Wait blocks until the event was set, then clears it again
// (an auto-reset event).
class TCvEvent {
public:
  void Set() {
    std::lock_guard<std::mutex> lock(FLock);
    FSignalled = true;
    FChanged.notify_one();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(FLock);
    FChanged.wait(lock, [this] { return FSignalled; });
    FSignalled = false;
  }

private:
  std::mutex FLock;
  std::condition_variable FChanged;
  bool FSignalled = false;
};

std::atomic<int32_t>& ProcessorCountValue() {
  static std::atomic<int32_t> value{std::max<int32_t>(1, static_cast<int32_t>(std::thread::hardware_concurrency()))};
  return value;
}

// More parts than this would only add threads that wait for a processor.
constexpr int32_t MaxRangeParts = 64;

}  // namespace

int32_t ProcessorCount() { return ProcessorCountValue().load(std::memory_order_relaxed); }

void SetProcessorCountForTesting(int32_t ACount) {
  ProcessorCountValue().store(std::max<int32_t>(1, ACount), std::memory_order_relaxed);
}

// A worker that waits for a job, runs it and reports back; a start without a
// job ends it.
class TCvThread {
public:
  TCvThread() : FThread([this] { Execute(); }) {}
  TCvThread(const TCvThread&) = delete;
  TCvThread& operator=(const TCvThread&) = delete;
  ~TCvThread() {
    Stop();
    FThread.join();
  }

  // Asks the worker to end once it waits for its next job.
  void Stop() {
    if (FStopping) return;
    FStopping = true;
    Start(nullptr);
  }

  void Start(TCvJob* AJob) {
    FJob = AJob;  // published to the worker by the event's lock
    FStart.Set();
  }
  void WaitDone() { FDone.Wait(); }

private:
  void Execute() {
    for (;;) {
      FStart.Wait();
      TCvJob* job = FJob;
      if (!job) break;
      try {
        job->Execute();
      } catch (...) {
        // Kept with the job: the caller raises it after every job ended.
        job->FError = std::current_exception();
      }
      FDone.Set();
    }
  }

  TCvEvent FStart;
  TCvEvent FDone;
  TCvJob* FJob = nullptr;
  bool FStopping = false;  // touched by the owning side only
  std::thread FThread;  // last: the events exist before the worker starts
};

namespace {

struct TCvThreadPool {
  std::mutex Lock;
  // Idle threads; the most recently released is last.
  std::vector<std::unique_ptr<TCvThread>> Idle;
  // Every thread alive, idle or bound. Idle keeps room for all of them, so
  // that handing a thread back (from a job's destructor) never allocates.
  size_t ThreadCount = 0;

  ~TCvThreadPool() { FreeThreadPool(); }
};

TCvThreadPool ThreadPool;

}  // namespace

std::unique_ptr<TCvThread> AcquireThread() {
  std::lock_guard<std::mutex> lock(ThreadPool.Lock);
  if (!ThreadPool.Idle.empty()) {
    std::unique_ptr<TCvThread> thread = std::move(ThreadPool.Idle.back());
    ThreadPool.Idle.pop_back();
    return thread;
  }
  ThreadPool.Idle.reserve(ThreadPool.ThreadCount + 1);
  auto thread = std::make_unique<TCvThread>();
  ++ThreadPool.ThreadCount;
  return thread;
}

void ReleaseThread(std::unique_ptr<TCvThread> AThread) {
  if (!AThread) return;
  std::lock_guard<std::mutex> lock(ThreadPool.Lock);
  ThreadPool.Idle.push_back(std::move(AThread));
}

void FreeThreadPool() {
  // Held throughout: ending idle threads needs no lock, and a job freed
  // meanwhile on another thread just waits to hand its thread back.
  std::lock_guard<std::mutex> lock(ThreadPool.Lock);
  auto& idle = ThreadPool.Idle;
  for (auto it = idle.rbegin(); it != idle.rend(); ++it) (*it)->Stop();
  while (!idle.empty()) {
    idle.pop_back();  // joins the thread, which is already on its way out
    --ThreadPool.ThreadCount;
  }
}

TCvJob::TCvJob() = default;

TCvJob::~TCvJob() { ReleaseThread(std::move(FThread)); }

TCvJobList::TCvJobList() = default;

TCvJobList::~TCvJobList() {
  while (!FJobs.empty()) FJobs.pop_back();
}

TCvJob* TCvJobList::Add(std::unique_ptr<TCvJob> AJob) {
  if (!AJob || AJob->FList) RaiseInternalError();
  AJob->FList = this;
  FJobs.push_back(std::move(AJob));
  return FJobs.back().get();
}

TCvJob* TCvJobList::GetJob(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) RaiseInternalError();
  return FJobs[static_cast<size_t>(AIndex)].get();
}

void TCvJobList::Run(const std::atomic<bool>* AAbort) {
  size_t started = 0;
  try {
    for (auto& job : FJobs) {
      // A job run before still holds its thread, which is free again.
      if (!job->FThread) job->FThread = AcquireThread();
      job->FError = nullptr;
      job->FThread->Start(job.get());
      ++started;
    }
  } catch (...) {
    // No thread for the next job: the started ones must end before the
    // caller may free them.
    for (size_t i = 0; i < started; ++i) FJobs[i]->FThread->WaitDone();
    throw;
  }
  for (auto& job : FJobs) job->FThread->WaitDone();

  CheckAbort(AAbort);
  for (auto& job : FJobs)
    if (job->FError) std::rethrow_exception(job->FError);
}

void TCvJobRange::Init(int32_t ACount, int32_t AStart) {
  Remaining = std::max<int32_t>(0, ACount);
  First = AStart;
  Parts = std::min({Remaining, ProcessorCount(), MaxRangeParts});
}

bool TCvJobRange::Next(int32_t& AFirst, int32_t& ALast) {
  if (Remaining <= 0) return false;
  int32_t chunk = Remaining;
  if (Parts > 1) chunk = std::clamp(CvRound(static_cast<double>(Remaining) / Parts), 1, Remaining);
  AFirst = First;
  ALast = First + chunk - 1;
  Remaining -= chunk;
  First += chunk;
  --Parts;
  return true;
}
