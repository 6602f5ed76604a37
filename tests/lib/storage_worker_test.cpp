// The storage worker: order of answers, the main thread's share, the deferred
// duty and stopping. The test's own thread plays the main loop.
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "lib/storage_worker.hpp"

namespace tickwell {
namespace {

using namespace std::chrono_literals;

// Tasks posted to "the main loop", run when the test pumps.
struct FakeMainLoop {
  std::mutex mutex;
  std::deque<std::function<void()>> tasks;

  void post(std::function<void()> task) {
    std::lock_guard lock(mutex);
    tasks.push_back(std::move(task));
  }
  // Runs posted tasks until `done` holds or the time is up.
  bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::function<void()> task;
      {
        std::lock_guard lock(mutex);
        if (!tasks.empty()) {
          task = std::move(tasks.front());
          tasks.pop_front();
        }
      }
      if (task) {
        task();
      } else {
        std::this_thread::sleep_for(1ms);
      }
    }
    return true;
  }
};

struct WorkerTest : ::testing::Test {
  FakeMainLoop loop;
  std::atomic<int> duties{0};
  std::atomic<int> trims{0};
  StorageWorker worker{StorageWorkerHooks{
      .post_to_main = [this](std::function<void()> task) { loop.post(std::move(task)); },
      .deferred_duty = [this] { ++duties; },
      .after_large_command = [this] { ++trims; },
  }};
  const std::thread::id main_thread = std::this_thread::get_id();
  std::vector<std::string> answers;  // touched on the main thread only

  AnswerSink collect() {
    return [this](std::string answer) {
      EXPECT_EQ(std::this_thread::get_id(), main_thread);
      answers.push_back(std::move(answer));
    };
  }
};

TEST_F(WorkerTest, AnswersReachTheMainThreadInTheOrderAsked) {
  std::vector<std::string> ran_on;  // which thread ran each, in order of running
  std::mutex ran_mutex;
  const auto work = [&](std::string name, std::chrono::milliseconds takes) {
    return [&, name, takes] {
      std::this_thread::sleep_for(takes);
      std::lock_guard lock(ran_mutex);
      ran_on.push_back(name + (std::this_thread::get_id() == main_thread ? "@main" : "@worker"));
      return name;
    };
  };
  // A slow storage command, a quick one, one for the main thread, and more.
  worker.submit(work("save", 80ms), collect(), false);
  worker.submit(work("version-free", 0ms), collect(), false);
  worker.submit(work("shortcut", 0ms), collect(), true);
  worker.submit(work("load", 20ms), collect(), false);
  worker.submit(work("shortcut-again", 0ms), collect(), true);
  ASSERT_TRUE(loop.pump_until([&] { return answers.size() == 5; }));
  EXPECT_EQ(answers, (std::vector<std::string>{"save", "version-free", "shortcut", "load", "shortcut-again"}));
  EXPECT_EQ(ran_on, (std::vector<std::string>{"save@worker", "version-free@worker", "shortcut@main", "load@worker",
                                              "shortcut-again@main"}));
}

// Submitting returns at once: the main loop goes on while a command runs.
TEST_F(WorkerTest, TheMainLoopIsFreeWhileACommandRuns) {
  std::promise<void> main_loop_answered;
  auto answered = main_loop_answered.get_future();
  worker.submit(
      [&] {
        // Would never end if submit had waited for the command.
        return answered.wait_for(5s) == std::future_status::ready ? std::string("done") : std::string("stuck");
      },
      collect(), false);
  main_loop_answered.set_value();  // the main thread, doing something else meanwhile
  ASSERT_TRUE(loop.pump_until([&] { return answers.size() == 1; }));
  EXPECT_EQ(answers.front(), "done");
}

TEST_F(WorkerTest, TheDutyRunsOnceForAStreamOfRequestsAndAgainLater) {
  worker.schedule_duty(60ms);
  worker.schedule_duty(60ms);
  worker.schedule_duty(2s);  // a later time doesn't put it off
  ASSERT_TRUE(loop.pump_until([&] { return duties == 1; }));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(duties, 1);
  worker.schedule_duty(0ms);
  ASSERT_TRUE(loop.pump_until([&] { return duties == 2; }));
}

TEST_F(WorkerTest, StoppingRunsQueuedCommandsAndADutyNotYetDue) {
  std::atomic<int> stored{0};
  std::promise<void> release;
  auto released = release.get_future().share();
  worker.submit([released] { released.wait(); return std::string("first"); }, collect(), false);
  worker.submit([&] { ++stored; return std::string("second"); }, collect(), false);
  // Nobody pumps the main loop any more: this one must not hold up stopping.
  worker.submit([] { return std::string("never"); }, collect(), true);
  worker.submit([&] { ++stored; return std::string("third"); }, collect(), false);
  worker.schedule_duty(1h);
  release.set_value();
  worker.stop();
  EXPECT_EQ(stored, 2);
  EXPECT_EQ(duties, 1);
  worker.submit([&] { ++stored; return std::string("late"); }, collect(), false);
  worker.stop();  // again: nothing more runs
  EXPECT_EQ(stored, 2);
}

TEST_F(WorkerTest, StoppingWhileAMainThreadCommandWaitsForTheLoop) {
  std::atomic<bool> waiting{false};
  worker.submit([&] { waiting = true; return std::string("a"); }, collect(), false);
  worker.submit([] { return std::string("needs the loop"); }, collect(), true);
  while (!waiting) std::this_thread::sleep_for(1ms);
  std::this_thread::sleep_for(20ms);  // the worker is waiting for the loop now
  const auto start = std::chrono::steady_clock::now();
  worker.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST_F(WorkerTest, LargeCommandsHandMemoryBack) {
  worker.submit([] { return std::string(10, 'x'); }, collect(), false, 100);
  worker.submit([] { return std::string(2 << 20, 'x'); }, collect(), false, 100);
  worker.submit([] { return std::string("small"); }, collect(), false, 3 << 20);
  ASSERT_TRUE(loop.pump_until([&] { return answers.size() == 3; }));
  worker.stop();  // the last trim follows its answer
  EXPECT_EQ(trims, 2);
}

}  // namespace
}  // namespace tickwell
