// The page's command requests, run in the order they came. A large request (a long note's text)
// is decoded on a worker thread: decoding megabytes of JSON on the window's thread would stop the
// window from painting meanwhile. The requests that come after it wait for it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/channel/command_handler.h"
#include "core/channel/command_request.h"

namespace scrivlet::shell {

// Requests at least this long are decoded off the window's thread.
inline constexpr std::size_t kDecodeOnWorkerBytes = 256 * 1024;

class RequestQueue : public std::enable_shared_from_this<RequestQueue> {
 public:
  using Run = std::function<void(const CommandRequest&, const Responder&)>;

  // `run` is called on the main thread for each well-formed request, in order.
  explicit RequestQueue(Run run) : run_(std::move(run)) {}

  // Takes the JSON text of one request (main thread). A malformed one is answered with its
  // failure in its turn.
  void add(std::string text, Responder respond);

  // Hands over request `id` as decoded on a worker thread (main thread).
  void deliver(std::uint64_t id, Result<CommandRequest> request);

 private:
  struct Pending {
    std::uint64_t id;
    Responder respond;
    std::optional<Result<CommandRequest>> request;  // set once decoded
  };

  // Runs the requests at the front that are decoded.
  void drain();

  Run run_;
  std::deque<std::shared_ptr<Pending>> waiting_;
  std::uint64_t next_id_ = 1;
};

}  // namespace scrivlet::shell
