// Jobs that run one after another, in the order they were posted, on a thread of their own:
// file work that must keep the order the page asked for, without holding up the window's thread
// (a slow disk, a file that is not what its name says).
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace scrivlet {

class SerialLane {
 public:
  SerialLane() = default;
  SerialLane(const SerialLane&) = delete;
  SerialLane& operator=(const SerialLane&) = delete;

  // Queues `job`; the lane's thread starts with the first one.
  void post(std::function<void()> job);

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  bool started_ = false;
};

}  // namespace scrivlet
