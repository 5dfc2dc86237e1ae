#include "shell/request_queue.h"

#include <glib.h>

#include <cstdint>
#include <thread>
#include <utility>

namespace scrivlet::shell {
namespace {

// A request decoded on a worker thread, on its way back to the main thread. It holds nothing of
// the request's reply: that is only ever touched on the main thread.
struct Decoded {
  std::weak_ptr<RequestQueue> queue;
  std::uint64_t id;
  Result<CommandRequest> request;
};

}  // namespace

void RequestQueue::add(std::string text, Responder respond) {
  const std::uint64_t id = next_id_++;
  waiting_.push_back(std::make_shared<Pending>(Pending{id, std::move(respond), std::nullopt}));
  if (text.size() < kDecodeOnWorkerBytes) {
    waiting_.back()->request = decode_command_request(text);
    drain();
    return;
  }
  // The queue may be gone by the time the text is decoded (the window closed): the request is
  // then dropped with it.
  std::thread([queue = weak_from_this(), id, text = std::move(text)]() mutable {
    auto* job = new Decoded{queue, id, decode_command_request(text)};
    text = std::string();
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
          auto* done = static_cast<Decoded*>(p);
          if (auto owner = done->queue.lock()) owner->deliver(done->id, std::move(done->request));
          return G_SOURCE_REMOVE;
        },
        job, [](gpointer p) { delete static_cast<Decoded*>(p); });
  }).detach();
}

void RequestQueue::deliver(std::uint64_t id, Result<CommandRequest> request) {
  for (const auto& pending : waiting_) {
    if (pending->id != id) continue;
    pending->request = std::move(request);
    break;
  }
  drain();
}

void RequestQueue::drain() {
  while (!waiting_.empty() && waiting_.front()->request) {
    std::shared_ptr<Pending> next = waiting_.front();
    waiting_.pop_front();
    const Result<CommandRequest>& request = *next->request;
    if (!request) {
      next->respond({false, Json(request.error())});
      continue;
    }
    run_(*request, next->respond);
  }
}

}  // namespace scrivlet::shell
