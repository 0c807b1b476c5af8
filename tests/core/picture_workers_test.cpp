#include "core/picture_workers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#if defined(__x86_64__) || defined(__i386__)
#include <fpu_control.h>
#endif

#include "core/float_env.h"

namespace {

// Long enough that only a pool that hangs ever reaches it.
constexpr std::chrono::minutes Hang{2};

// How a job stays in its picture until told to stop.
enum class THold {
  None,      // returns at once
  Spinning,  // looks at the stop flag, as the kernels do
  Sleeping,  // sleeps on a condition of its own, as a band engine's worker waits for memory
};

// The jobs of one pool and what they saw. Picture and Hold are the picture's fields: plain
// values, written only in Prepare, so that a job running beside Prepare is a data race that the
// checks below (and the sanitizers) catch.
class TJobs {
 public:
  int Picture = 0;
  THold Hold = THold::None;

  std::atomic<int> Inside{0};           // jobs running now
  std::atomic<int> Entered{0};          // jobs begun, over all pictures
  std::atomic<int> FinishedLast{0};     // jobs of picture LastPicture that returned
  std::atomic<int> PreparedBusy{0};     // Prepare calls made with a job running
  std::atomic<int> FieldsChanged{0};    // jobs that saw the picture's fields change under them
  std::atomic<int> ReturnedUnasked{0};  // held jobs that returned with the flag down
  int LastPicture = -1;
  int EnteredBefore = 0;  // Entered when the current picture was prepared

  std::function<void()> Prepare(int Picture_, THold Hold_) {
    return [this, Picture_, Hold_] {
      if (Inside.load() != 0) ++PreparedBusy;
      EnteredBefore = Entered.load();
      Picture = Picture_;
      Hold = Hold_;
    };
  }

  void Run(const std::atomic<bool>& Stop) {
    ++Inside;
    ++Entered;
    const int picture = Picture;
    const THold hold = Hold;
    if (hold == THold::Spinning) {
      while (!Stop.load(std::memory_order_relaxed)) std::this_thread::yield();
    } else if (hold == THold::Sleeping) {
      std::unique_lock lock(Mutex_);
      Woken_.wait(lock, [&] { return Stop.load(std::memory_order_relaxed); });
    }
    if (hold != THold::None && !Stop.load(std::memory_order_relaxed)) ++ReturnedUnasked;
    if (Picture != picture || Hold != hold) ++FieldsChanged;
    if (picture == LastPicture) ++FinishedLast;
    --Inside;
  }

  void Wake() {
    { std::lock_guard sync(Mutex_); }
    Woken_.notify_all();
  }

  TPictureWorkers::TJob Job() {
    return [this](const std::atomic<bool>& Stop) { Run(Stop); };
  }

 private:
  std::mutex Mutex_;
  std::condition_variable Woken_;
};

// Spins until Done holds: what a test waits for is a worker's progress, not a length of time.
template <class TDone>
void AwaitProgress(TDone Done) {
  while (!Done()) std::this_thread::yield();
}

class PictureWorkersTest : public ::testing::TestWithParam<unsigned> {};

TEST_P(PictureWorkersTest, RestartWhileBusyWaitsForEveryWorkerToLeave) {
  const unsigned threads = GetParam();
  for (const THold hold : {THold::Spinning, THold::Sleeping}) {
    SCOPED_TRACE(hold == THold::Spinning ? "spinning" : "sleeping");
    TJobs jobs;
    TPictureWorkers workers(threads, jobs.Job(), [&] { jobs.Wake(); });
    jobs.LastPicture = 2;
    workers.Restart(jobs.Prepare(1, hold));
    AwaitProgress([&] { return jobs.Entered.load() == int(threads); });
    workers.Restart(jobs.Prepare(2, THold::None));
    ASSERT_TRUE(workers.WaitForPicture(Hang));
    EXPECT_FALSE(workers.Stopping());
    EXPECT_EQ(jobs.PreparedBusy.load(), 0);
    EXPECT_EQ(jobs.FieldsChanged.load(), 0);
    EXPECT_EQ(jobs.ReturnedUnasked.load(), 0);
    EXPECT_EQ(jobs.Entered.load(), int(2 * threads));
    EXPECT_EQ(jobs.FinishedLast.load(), int(threads));
  }
}

TEST_P(PictureWorkersTest, StopWhileIdleLeavesTheNextPictureWhole) {
  const unsigned threads = GetParam();
  TJobs jobs;
  TPictureWorkers workers(threads, jobs.Job());
  // Before any picture the workers are stopped, and stopping them again returns.
  EXPECT_TRUE(workers.Stopping());
  workers.Stop();
  EXPECT_FALSE(workers.WaitForPicture(std::chrono::milliseconds(0)));
  EXPECT_EQ(jobs.Entered.load(), 0);

  workers.Restart(jobs.Prepare(1, THold::None));
  ASSERT_TRUE(workers.WaitForPicture(Hang));
  workers.Stop();
  EXPECT_TRUE(workers.Stopping());
  EXPECT_TRUE(workers.StopFlag().load());

  jobs.LastPicture = 2;
  workers.Restart(jobs.Prepare(2, THold::None));
  ASSERT_TRUE(workers.WaitForPicture(Hang));
  EXPECT_EQ(jobs.Entered.load(), int(2 * threads));
  EXPECT_EQ(jobs.FinishedLast.load(), int(threads));
  EXPECT_EQ(jobs.PreparedBusy.load(), 0);
}

TEST_P(PictureWorkersTest, DestructionDuringAPictureStopsAndJoinsEveryWorker) {
  const unsigned threads = GetParam();
  for (const THold hold : {THold::Spinning, THold::Sleeping}) {
    SCOPED_TRACE(hold == THold::Spinning ? "spinning" : "sleeping");
    TJobs jobs;
    {
      TPictureWorkers workers(threads, jobs.Job(), [&] { jobs.Wake(); });
      workers.Restart(jobs.Prepare(1, hold));
      AwaitProgress([&] { return jobs.Entered.load() == int(threads); });
    }
    EXPECT_EQ(jobs.Inside.load(), 0);
    EXPECT_EQ(jobs.Entered.load(), int(threads));
    EXPECT_EQ(jobs.ReturnedUnasked.load(), 0);
  }
}

// Restarts in quick succession, some while the workers are still on their way into the last
// picture, some while they are all inside it, some after a stop: every Prepare finds them out, no
// job sees its fields change, and the last picture is run by every worker. Run under the
// sanitizers, this is the pool's test of its locking.
TEST_P(PictureWorkersTest, ManyRestartsNeverOverlapAPicture) {
  const unsigned threads = GetParam();
  constexpr int Pictures = 2000;
  TJobs jobs;
  jobs.LastPicture = Pictures;
  TPictureWorkers workers(threads, jobs.Job(), [&] { jobs.Wake(); });
  const THold holds[] = {THold::None, THold::Spinning, THold::Sleeping};
  for (int picture = 1; picture < Pictures; ++picture) {
    workers.Restart(jobs.Prepare(picture, holds[picture % 3]));
    // Every fifth picture is left only once all the workers are inside it.
    if (picture % 5 == 0)
      AwaitProgress([&] { return jobs.Entered.load() == jobs.EnteredBefore + int(threads); });
    if (picture % 7 == 0) workers.Stop();
  }
  workers.Restart(jobs.Prepare(Pictures, THold::None));
  ASSERT_TRUE(workers.WaitForPicture(Hang));
  EXPECT_EQ(jobs.PreparedBusy.load(), 0);
  EXPECT_EQ(jobs.FieldsChanged.load(), 0);
  EXPECT_EQ(jobs.ReturnedUnasked.load(), 0);
  EXPECT_EQ(jobs.FinishedLast.load(), int(threads));
}

INSTANTIATE_TEST_SUITE_P(Cases, PictureWorkersTest, ::testing::Values(1u, 3u),
                         [](const auto& Info) { return std::to_string(Info.param) + "_threads"; });

// The floating-point state the kernels rely on, as the calling thread has it now.
struct TFloatState {
  int Rounding = 0;
  unsigned ControlWord = 0;  // the x87 unit's; 0 where there is none
  bool operator==(const TFloatState& Other) const {
    return Rounding == Other.Rounding && ControlWord == Other.ControlWord;
  }
};

TFloatState CurrentFloatState() {
  TFloatState state;
  state.Rounding = std::fegetround();
#if defined(__x86_64__) || defined(__i386__)
  fpu_control_t word;
  _FPU_GETCW(word);
  state.ControlWord = word;
#endif
  return state;
}

// A new thread starts with its creator's floating-point state: the workers must set their own,
// whatever state the thread that made them was left in.
TEST(PictureWorkers, WorkersSetTheKernelsFloatEnvironment) {
  TFloatState expected;
  std::thread([&] {
    SetFloatEnvironment();
    expected = CurrentFloatState();
  }).join();

  std::fenv_t saved;
  std::fegetenv(&saved);
  std::fesetround(FE_UPWARD);
#if defined(__x86_64__) || defined(__i386__)
  fpu_control_t lowered = (_FPU_DEFAULT & ~_FPU_EXTENDED) | _FPU_DOUBLE;
  lowered = (lowered & ~fpu_control_t(0xC00)) | _FPU_RC_UP;
  _FPU_SETCW(lowered);
#endif
  std::mutex mutex;
  std::vector<TFloatState> seen;
  TPictureWorkers workers(2, [&](const std::atomic<bool>&) {
    const TFloatState state = CurrentFloatState();
    std::lock_guard lock(mutex);
    seen.push_back(state);
  });
  const TFloatState disturbed = CurrentFloatState();
  std::fesetenv(&saved);
  ASSERT_FALSE(disturbed == expected);

  workers.Restart([] {});
  ASSERT_TRUE(workers.WaitForPicture(Hang));
  ASSERT_EQ(seen.size(), 2u);
  for (const TFloatState& state : seen) {
    EXPECT_EQ(state.Rounding, expected.Rounding);
    EXPECT_EQ(state.ControlWord, expected.ControlWord);
  }
}

TEST(PictureWorkers, NoThreadsAskedMeansOnePerHardwareThread) {
  const auto job = [](const std::atomic<bool>&) {};
  EXPECT_EQ(TPictureWorkers(0, job).Threads(), std::max(1u, std::thread::hardware_concurrency()));
  EXPECT_EQ(TPictureWorkers(3, job).Threads(), 3u);
}

}  // namespace
