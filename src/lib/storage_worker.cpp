#include "storage_worker.hpp"

#include <malloc.h>

#include <exception>
#include <utility>

#include "bridge.hpp"

namespace tickwell {
namespace {

// Requests or answers above this size count as large: after them the worker
// hands freed memory back to the system.
constexpr std::size_t kLargeText = 1 << 20;

// A command the worker handed to the main loop, and whether it has run.
struct MainHandoff {
  std::mutex mutex;
  std::condition_variable done_signal;
  bool done = false;
};

std::string run_work(const CommandWork& work) {
  try {
    return work();
  } catch (const std::exception& e) {  // allocation failure; nothing else throws across here
    return encode_bridge_answer(std::unexpected(std::string(e.what())));
  }
}

}  // namespace

void keep_freed_heap_small() {
  // Once set, neither this threshold nor the size from which a block gets a
  // mapping of its own (128 KiB) moves any more: a large request's buffers
  // are unmapped when freed, and a heap's free top goes back above 1 MiB.
  mallopt(M_TRIM_THRESHOLD, 1 << 20);
}

StorageWorker::StorageWorker(StorageWorkerHooks hooks) : hooks_(std::move(hooks)) {
  thread_ = std::thread([this] { run(); });
}

StorageWorker::~StorageWorker() { stop(); }

void StorageWorker::submit(CommandWork work, AnswerSink sink, bool on_main_thread, std::size_t request_size) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    jobs_.push_back(Job{std::move(work), std::move(sink), on_main_thread, request_size});
  }
  wake_.notify_all();
}

void StorageWorker::schedule_duty(std::chrono::milliseconds delay) {
  {
    std::lock_guard lock(mutex_);
    const auto at = std::chrono::steady_clock::now() + delay;
    if (!duty_at_ || at < *duty_at_) duty_at_ = at;
  }
  wake_.notify_all();
}

void StorageWorker::stop() {
  {
    std::lock_guard lock(mutex_);
    if (!thread_.joinable()) return;
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void StorageWorker::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    // A due duty goes before the next command, so that a steady stream of
    // commands can't put it off for ever.
    if (duty_at_ && (*duty_at_ <= now || (stopping_ && jobs_.empty()))) {
      duty_at_.reset();
      lock.unlock();
      hooks_.deferred_duty();
      lock.lock();
      continue;
    }
    if (!jobs_.empty()) {
      Job job = std::move(jobs_.front());
      jobs_.pop_front();
      const bool drop = job.on_main_thread && stopping_;
      lock.unlock();
      if (!drop) run_job(job);
      lock.lock();
      continue;
    }
    if (stopping_) return;
    if (duty_at_) {
      wake_.wait_until(lock, *duty_at_);
    } else {
      wake_.wait(lock);
    }
  }
}

void StorageWorker::run_job(Job& job) {
  if (job.on_main_thread) {
    run_on_main(job);
    return;
  }
  std::string answer = run_work(job.work);
  const bool large = job.request_size > kLargeText || answer.size() > kLargeText;
  job.work = nullptr;  // with it the request's text
  // Trimmed once the answer has been handed over and freed, on the main
  // thread; glibc trims every thread's heap from there.
  hooks_.post_to_main(
      [sink = std::move(job.sink), answer = std::move(answer), large, trim = hooks_.after_large_command]() mutable {
        sink(std::move(answer));
        answer = std::string();
        if (large) trim();
      });
}

void StorageWorker::run_on_main(Job& job) {
  auto handoff = std::make_shared<MainHandoff>();
  hooks_.post_to_main([handoff, work = std::move(job.work), sink = std::move(job.sink)] {
    sink(run_work(work));
    std::lock_guard lock(handoff->mutex);
    handoff->done = true;
    handoff->done_signal.notify_all();
  });
  // Waits for the main loop; when the program stops meanwhile, the loop may
  // never get to it, so the wait gives up then.
  std::unique_lock lock(handoff->mutex);
  while (!handoff->done) {
    handoff->done_signal.wait_for(lock, std::chrono::milliseconds(50));
    if (!handoff->done) {
      std::lock_guard state(mutex_);
      if (stopping_) return;
    }
  }
}

}  // namespace tickwell
