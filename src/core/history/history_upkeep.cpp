/*
 * Runs prunes one after another on a single detached thread. request() leaves a store in a
 * one-place slot and wakes the thread, which empties the slot and prunes; prune_after only sleeps
 * on a thread of its own before making such a request.
 */
#include "core/history/history_upkeep.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/history/history_log.h"

namespace scrivlet {
namespace {

class PruneWorker {
 public:
  void request(std::shared_ptr<HistoryStore> store) {
    std::lock_guard lock(mutex_);
    // A store still waiting here is replaced, so the last request wins.
    pending_ = std::move(store);
    if (!started_) {
      started_ = true;
      std::thread([this] { run(); }).detach();
    }
    ready_.notify_one();
  }

 private:
  void run() {
    for (;;) {
      std::shared_ptr<HistoryStore> store;
      {
        std::unique_lock lock(mutex_);
        // The condition also catches a request made before the wait began, whose notification
        // nobody heard.
        ready_.wait(lock, [this] { return pending_ != nullptr; });
        store = std::move(pending_);
        pending_.reset();
      }
      // Runs without mutex_, so request() does not wait for a prune. A failure is logged and the
      // thread goes on to the next request.
      if (Status pruned = store->prune(); !pruned)
        log_history_problem("prune stopped: " + pruned.error());
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::shared_ptr<HistoryStore> pending_;
  bool started_ = false;
};

// Lives as long as the process: its thread may still be waiting when it exits.
PruneWorker& worker() {
  static PruneWorker& w = *new PruneWorker;
  return w;
}

}  // namespace

void prune_in_background(std::shared_ptr<HistoryStore> store) {
  worker().request(std::move(store));
}

void prune_after(std::shared_ptr<HistoryStore> store, std::chrono::milliseconds delay) {
  std::thread([store = std::move(store), delay]() mutable {
    std::this_thread::sleep_for(delay);
    prune_in_background(std::move(store));
  }).detach();
}

}  // namespace scrivlet
