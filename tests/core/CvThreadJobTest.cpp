/*
 * Tests how TCvJobRange cuts an index range into chunks for a given processor count, and how
 * TCvJobList runs its jobs on pooled threads, reports cancellation and failures, and hands threads
 * back or ends them. Split sets a processor count for one call and collects every (first, last)
 * pair that Next returns. ThreadIdJob records the thread it ran on, and ThreadsOf reads those ids
 * back so tests can compare them across runs. The last test resets the EndedThreads counter only
 * after a first FreeThreadPool, so threads that ended earlier are not counted.
 */
#include "core/CvThreadJob.h"

#include "core/CvExceptions.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Sets the processor count for one test and puts the real one back.
class ProcessorCountOverride {
public:
  // The real count is read before it is overwritten, so the destructor can put it back when the
  // scope ends, even if an assertion in between fails.
  explicit ProcessorCountOverride(int32_t ACount) : FSaved(ProcessorCount()) { SetProcessorCountForTesting(ACount); }
  ~ProcessorCountOverride() { SetProcessorCountForTesting(FSaved); }

private:
  int32_t FSaved;
};

using Chunks = std::vector<std::pair<int32_t, int32_t>>;

// Returns inclusive (first, last) pairs in the order Next gives them; the override holds for the
// whole call, so both Init and Next run with AProcessors.
Chunks Split(int32_t ACount, int32_t AStart, int32_t AProcessors) {
  ProcessorCountOverride processors(AProcessors);
  TCvJobRange range;
  range.Init(ACount, AStart);
  Chunks chunks;
  int32_t first = -1, last = -1;
  while (range.Next(first, last)) chunks.emplace_back(first, last);
  return chunks;
}

// Records the thread it ran on.
class ThreadIdJob : public TCvJob {
public:
  void Execute() override { Thread = std::this_thread::get_id(); }
  std::thread::id Thread;
};

// Casts every job to ThreadIdJob, so it only suits lists whose jobs all derive from it.
std::vector<std::thread::id> ThreadsOf(const TCvJobList& AList) {
  std::vector<std::thread::id> result;
  for (int32_t i = 0; i < AList.Count(); ++i) result.push_back(static_cast<ThreadIdJob*>(AList.GetJob(i))->Thread);
  return result;
}

}  // namespace

// For example, 10 items on 4 processors give chunk sizes 2, 3, 2, 3. Zero or negative counts give
// no chunks, and 3 items on 8 processors give 3 one-item chunks, so there are never more chunks
// than items.
TEST(TCvJobRange, CutsRangesIntoNearlyEqualChunks) {
  struct Case {
    int32_t count, start, processors;
    Chunks expected;
  } cases[] = {
    {10, 0, 4, {{0, 1}, {2, 4}, {5, 6}, {7, 9}}},  // 2.5 and 2.5 go down to the even 2
    {0, 5, 4, {}},
    {3, 0, 8, {{0, 0}, {1, 1}, {2, 2}}},
    {5, 100, 1, {{100, 104}}},
    {7, 1, 2, {{1, 4}, {5, 7}}},  // 3.5 goes up to the even 4
    {-3, 0, 4, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Split(c.count, c.start, c.processors), c.expected)
        << c.count << " from " << c.start << " on " << c.processors;
}

// Although there are 200 processors, exactly 64 chunks are expected; the loop checks that they are
// contiguous, non-empty and together cover 0 to 999.
TEST(TCvJobRange, NeverCutsMoreThan64Parts) {
  Chunks chunks = Split(1000, 0, 200);
  ASSERT_EQ(chunks.size(), 64u);
  int32_t next = 0;
  for (const auto& [first, last] : chunks) {
    EXPECT_EQ(first, next);
    EXPECT_GE(last, first);
    next = last + 1;
  }
  EXPECT_EQ(next, 1000);
}

// AddNew must return a job whose List points back at its list. Each of the eight jobs must run off
// the calling thread and on a thread no other job used. Indexes outside 0 to Count - 1 throw
// Exception.
TEST(TCvJobList, RunsEveryJobOnItsOwnThreadAndKeepsOutputs) {
  struct SquareJob : ThreadIdJob {
    explicit SquareJob(int AInput) : Input(AInput) {}
    void Execute() override {
      ThreadIdJob::Execute();
      Output = Input * Input;
    }
    int Input, Output = 0;
  };
  TCvJobList list;
  for (int i = 0; i < 8; ++i) EXPECT_EQ(list.AddNew<SquareJob>(i + 1)->List(), &list);
  list.Run(nullptr);

  std::vector<std::thread::id> threads = ThreadsOf(list);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(static_cast<SquareJob*>(list.GetJob(i))->Output, (i + 1) * (i + 1));
    EXPECT_NE(threads[i], std::this_thread::get_id());
    for (int j = 0; j < i; ++j) EXPECT_NE(threads[i], threads[j]);
  }
  EXPECT_THROW(list.GetJob(8), Exception);
  EXPECT_THROW(list.GetJob(-1), Exception);
}

// A cancel flag that is already set gives EAbort even with no jobs or a failing job. Otherwise the
// earliest throwing job in list order decides: EAbort before a failure wins, {Fail2, Fail1}
// reports the second failure, and a std::exception keeps its message.
TEST(TCvJobList, CancelFlagAndFirstFailingJobDecide) {
  enum Outcome { Ok, Abort, Fail1, Fail2, StdFail };
  struct OutcomeJob : TCvJob {
    explicit OutcomeJob(Outcome AOutcome) : What(AOutcome) {}
    void Execute() override {
      switch (What) {
        case Ok: break;
        case Abort: throw EAbort();
        case Fail1: throw Exception("first failure");
        case Fail2: throw Exception("second failure");
        case StdFail: throw std::runtime_error("library failure");
      }
    }
    Outcome What;
  };
  struct Case {
    std::vector<Outcome> jobs;
    bool cancel;
    std::string expected;  // "" = no exception
  } cases[] = {
    {{Ok, Ok, Ok}, false, ""},
    {{}, false, ""},
    {{Ok, Abort, Fail1}, false, "EAbort"},
    {{Ok, Fail1, Abort}, false, "first failure"},
    {{Fail2, Fail1}, false, "second failure"},
    {{Ok, StdFail}, false, "library failure"},
    {{Ok, Ok}, true, "EAbort"},
    {{Fail1, Ok}, true, "EAbort"},
    {{}, true, "EAbort"},
  };
  for (const auto& c : cases) {
    TCvJobList list;
    for (Outcome o : c.jobs) list.AddNew<OutcomeJob>(o);
    std::atomic<bool> cancel{c.cancel};
    std::string raised;
    try {
      list.Run(&cancel);
    } catch (const EAbort&) {
      raised = "EAbort";
    } catch (const std::exception& e) {
      raised = e.what();
    }
    EXPECT_EQ(raised, c.expected) << "case expecting \"" << c.expected << "\"";
  }
}

// LateJob spins until FailJob has set the flag, so both jobs must run at the same time on
// different threads. Done can only be true when the exception arrives if Run waited for LateJob to
// finish before rethrowing.
TEST(TCvJobList, FailureIsRaisedOnlyAfterEveryJobEnded) {
  std::atomic<bool> failing{false};
  struct FailJob : TCvJob {
    explicit FailJob(std::atomic<bool>& AFailing) : Failing(AFailing) {}
    void Execute() override {
      Failing = true;
      throw Exception("failed");
    }
    std::atomic<bool>& Failing;
  };
  struct LateJob : TCvJob {
    explicit LateJob(std::atomic<bool>& AFailing) : Failing(AFailing) {}
    void Execute() override {
      while (!Failing) std::this_thread::yield();
      Done = true;
    }
    std::atomic<bool>& Failing;
    bool Done = false;
  };
  TCvJobList list;
  list.AddNew<FailJob>(failing);
  LateJob* late = list.AddNew<LateJob>(failing);
  EXPECT_THROW(list.Run(nullptr), Exception);
  EXPECT_TRUE(late->Done);
}

// A live list keeps its threads bound to its jobs; destroying the first list is what returns its
// four threads to the pool.
TEST(TCvJobList, FreedJobsGiveTheirThreadsBackForTheNextRun) {
  std::vector<std::thread::id> first, second, third;
  {
    TCvJobList list;
    for (int i = 0; i < 4; ++i) list.AddNew<ThreadIdJob>();
    list.Run(nullptr);
    first = ThreadsOf(list);
  }
  TCvJobList kept;
  for (int i = 0; i < 4; ++i) kept.AddNew<ThreadIdJob>();
  kept.Run(nullptr);
  second = ThreadsOf(kept);
  // The most recently released thread is taken first, and the list frees its
  // jobs last to first, so every job lands on the same thread as before.
  EXPECT_EQ(second, first);

  // The kept list still holds those threads: another list needs new ones.
  TCvJobList other;
  for (int i = 0; i < 4; ++i) other.AddNew<ThreadIdJob>();
  other.Run(nullptr);
  third = ThreadsOf(other);
  for (auto id : third)
    for (auto busy : second) EXPECT_NE(id, busy);

  // Running a list again keeps each job on its thread.
  kept.Run(nullptr);
  EXPECT_EQ(ThreadsOf(kept), second);
}

namespace {

// Incremented from thread-exit destructors on pool threads, so it must be atomic.
std::atomic<int> EndedThreads{0};

// Counts the threads that touched it when they end.
struct ThreadEndCounter {
  ~ThreadEndCounter() { ++EndedThreads; }
};

struct CountedJob : TCvJob {
  void Execute() override {
    // Built on the first Execute in each thread and destroyed when that thread exits, so
    // EndedThreads counts the ended threads that ran a CountedJob.
    thread_local ThreadEndCounter counter;
    (void)counter;
  }
};

}  // namespace

// The list called bound stays alive and keeps one thread busy. The scoped list leaves three
// threads idle, and only those may end. The last run checks that the pool starts a new thread
// after it has been freed.
TEST(TCvJobList, FreeThreadPoolEndsIdleThreadsAndThePoolStillWorks) {
  FreeThreadPool();
  EndedThreads = 0;
  TCvJobList bound;
  bound.AddNew<CountedJob>();
  bound.Run(nullptr);
  {
    TCvJobList list;
    for (int i = 0; i < 3; ++i) list.AddNew<CountedJob>();
    list.Run(nullptr);
  }
  FreeThreadPool();
  // The three idle threads have ended; the one bound to a live job has not.
  EXPECT_EQ(EndedThreads, 3);

  TCvJobList again;
  ThreadIdJob* job = again.AddNew<ThreadIdJob>();
  again.Run(nullptr);
  EXPECT_NE(job->Thread, std::thread::id());
}
