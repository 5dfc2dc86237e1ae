/*
 * Jobs pass through a mutex-guarded queue to one detached thread that loops forever, so the lane
 * must outlive every job and wait.
 */
#include "core/channel/serial_lane.h"

#include <thread>
#include <utility>

namespace scrivlet {

void SerialLane::post(std::function<void()> job) {
  std::lock_guard lock(mutex_);
  jobs_.push_back(std::move(job));
  if (!started_) {
    started_ = true;
    std::thread([this] { run(); }).detach();
  }
  ready_.notify_one();
}

void SerialLane::run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return !jobs_.empty(); });
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Runs unlocked, so a job may itself post.
    job();
  }
}

}  // namespace scrivlet
