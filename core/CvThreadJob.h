#pragma once
// Parallel jobs on a pool of reusable worker threads.
//
// A parallel step: make a TCvJobList, add one job per chunk of a TCvJobRange,
// Run it with the conversion's cancel flag, read the jobs' outputs, then free
// the list. Freeing a job hands its thread back to the idle pool, so threads
// are reused by later steps instead of being created again.
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

class TCvJobList;
class TCvThread;

// Number of logical processors, read once; jobs are cut into at most this
// many parts.
int32_t ProcessorCount();
// Lets tests pretend to run on another machine; values below 1 count as 1.
void SetProcessorCountForTesting(int32_t ACount);

// One unit of parallel work. Descendants add their inputs and outputs as
// fields and override Execute; outputs are read after TCvJobList::Run.
class TCvJob {
public:
  TCvJob();
  TCvJob(const TCvJob&) = delete;
  TCvJob& operator=(const TCvJob&) = delete;
  // Gives the thread that ran the job back to the idle pool.
  virtual ~TCvJob();

  // The job's work; runs on a pool thread. EAbort means cancelled; any other
  // exception is a failure that Run raises again in the caller's thread.
  virtual void Execute() {}

  // The list that owns the job (nullptr while it belongs to none).
  TCvJobList* List() const { return FList; }

private:
  friend class TCvJobList;
  friend class TCvThread;
  TCvJobList* FList = nullptr;
  // The thread the job ran on; kept until the job is freed so that the caller
  // can read outputs without the thread being handed another job.
  std::unique_ptr<TCvThread> FThread;
  std::exception_ptr FError;  // what Execute raised, if anything
};

// An owning list of jobs that runs them all in parallel and waits for them.
class TCvJobList {
public:
  TCvJobList();
  TCvJobList(const TCvJobList&) = delete;
  TCvJobList& operator=(const TCvJobList&) = delete;
  // Frees the jobs from the last to the first.
  ~TCvJobList();

  // Takes the job and appends it; returns it for setting inputs.
  TCvJob* Add(std::unique_ptr<TCvJob> AJob);

  // Creates a job of class T with the given constructor arguments and appends it.
  template <class T, class... TArgs>
  T* AddNew(TArgs&&... AArgs) {
    static_assert(std::is_base_of_v<TCvJob, T>);
    auto job = std::make_unique<T>(std::forward<TArgs>(AArgs)...);
    T* result = job.get();
    Add(std::move(job));
    return result;
  }

  int32_t Count() const { return static_cast<int32_t>(FJobs.size()); }
  // The job at AIndex in the order added; an index outside the list is an
  // internal error.
  TCvJob* GetJob(int32_t AIndex) const;

  // Runs every job on its own pool thread and returns when all have ended.
  // Then: a set cancel flag raises EAbort; otherwise the first job in list
  // order that raised decides, and its own exception is raised again.
  void Run(const std::atomic<bool>* AAbort);

private:
  std::vector<std::unique_ptr<TCvJob>> FJobs;
};

// Cuts Remaining indexes starting at First into at most Parts consecutive
// chunks of nearly equal size.
struct TCvJobRange {
  int32_t Remaining = 0;
  int32_t First = 0;
  int32_t Parts = 0;

  // Parts is the smaller of ACount, ProcessorCount and 64.
  void Init(int32_t ACount, int32_t AStart);
  // The next chunk [AFirst, ALast]; false when nothing remains.
  bool Next(int32_t& AFirst, int32_t& ALast);
};

// The idle pool. AcquireThread returns the most recently released idle thread
// or a new one; ReleaseThread puts a thread back; FreeThreadPool ends every
// idle thread (threads still bound to jobs are left alone). The pool is also
// freed when the program ends.
std::unique_ptr<TCvThread> AcquireThread();
void ReleaseThread(std::unique_ptr<TCvThread> AThread);
void FreeThreadPool();
