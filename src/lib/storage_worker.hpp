// One worker thread that runs the page's commands in the order they came, so
// that the window's main loop never waits on storage. Commands that must run
// on the main thread keep their place in that order: the worker hands them to
// the main loop and waits until they are done. Toolkit-free: the shell lends
// the way onto its main loop.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace tickwell {

// Runs a task on the main loop, later, in the order posted; from any thread.
using PostToMain = std::function<void(std::function<void()>)>;

// A command's work: returns the answer text for the page.
using CommandWork = std::function<std::string()>;
// Takes the answer text; always called on the main thread.
using AnswerSink = std::function<void(std::string answer)>;

struct StorageWorkerHooks {
  PostToMain post_to_main;
  // Work that follows commands at a distance (the sync snapshot): run on the
  // worker once its time has come, and on stopping when still due.
  std::function<void()> deferred_duty = [] {};
  // After a command whose request or answer was large, once its answer is
  // handed over (on the main thread): hands freed memory back.
  std::function<void()> after_large_command = [] {};
};

// Sets the C library's heap to hand freed memory back to the system as it
// goes, in every thread's heap: left to itself it raises its own threshold
// after a large block is freed, and a worker thread's heap then keeps tens
// of megabytes after a large save, which trimming doesn't reach. Call once,
// before threads start.
void keep_freed_heap_small();

class StorageWorker {
 public:
  explicit StorageWorker(StorageWorkerHooks hooks);
  ~StorageWorker();  // stops, as stop() does
  StorageWorker(const StorageWorker&) = delete;
  StorageWorker& operator=(const StorageWorker&) = delete;

  // Queues a command. `request_size` is the request text's length, for telling
  // large commands. The answer reaches `sink` on the main thread, after the
  // answers of every command queued before it.
  void submit(CommandWork work, AnswerSink sink, bool on_main_thread, std::size_t request_size = 0);

  // Asks for the deferred duty within `delay`; a duty already asked for keeps
  // its earlier time, so a stream of changes runs it once per delay.
  void schedule_duty(std::chrono::milliseconds delay);

  // Runs the queued commands (those for the main thread are dropped: the loop
  // that would run them has ended), then the duty if it is due at all, and
  // joins the thread. Idempotent; call from the main thread.
  void stop();

 private:
  struct Job {
    CommandWork work;
    AnswerSink sink;
    bool on_main_thread = false;
    std::size_t request_size = 0;
  };

  void run();
  void run_job(Job& job);
  void run_on_main(Job& job);

  StorageWorkerHooks hooks_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  std::optional<std::chrono::steady_clock::time_point> duty_at_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace tickwell
