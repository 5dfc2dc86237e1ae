#include "shell/services/close_request.h"

#include <cstdio>

#include "shell/main_loop.h"
#include "shell/services/dialog_activity.h"
#include "shell/services/open_requests.h"
#include "shell/services/page_events.h"
#include "shell/services/registrations.h"
#include "shell/services/service_args.h"

namespace scrivlet::shell {
namespace {

constexpr guint kTickMs = 200;

}  // namespace

CloseRequest::CloseRequest(MainWindow& window) : window_(window) {
  window_.set_close_request_handler([this] { return on_close_requested(); });
  load_signal_.reset(window_.web_view(),
                     g_signal_connect(window_.web_view(), "load-changed",
                                      G_CALLBACK(&CloseRequest::on_load_changed), this));
}

CloseRequest::~CloseRequest() { window_.set_close_request_handler(nullptr); }

bool CloseRequest::on_close_requested() {
  if (!listening_) {
    decide(true);
    return true;
  }
  if (pending_) return false;  // already asked; the answer or the wait decides
  const std::uint64_t id = next_id_++;
  pending_ = id;
  deadline_ = std::chrono::steady_clock::now() + kAnswerWait;
  tick_.reset(g_timeout_add(kTickMs, &CloseRequest::on_tick, this));
  Json payload = Json::object();
  payload["id"] = id;
  emit_page_event(window_.web_view(), "close-requested", payload, [this, id](bool taken) {
    // A page without a listener (or whose dispatcher is gone) does not answer: close now.
    if (!taken && pending_ == id) {
      settle();
      decide(true);
      destroy_window();
    }
  });
  return false;
}

void CloseRequest::answer(std::uint64_t id, bool close) {
  if (pending_ != id) return;
  settle();
  decide(close);
  if (close) destroy_window();
}

void CloseRequest::request(std::function<void(bool closing)> decided) {
  if (decided_) decided_(false);  // an earlier asker is superseded
  decided_ = std::move(decided);
  request();
}

void CloseRequest::decide(bool closing) {
  if (auto decided = std::move(decided_)) {
    decided_ = nullptr;
    decided(closing);
  }
}

void CloseRequest::request() {
  run_when_idle([this] {
    if (!window_.destroyed()) gtk_window_close(window_.window());
  });
}

void CloseRequest::destroy_window() {
  // Never inside the handler of a script message from the view that is being destroyed.
  run_when_idle([this] { window_.destroy(); });
}

void CloseRequest::settle() {
  pending_.reset();
  tick_.cancel();
}

gboolean CloseRequest::on_tick(gpointer self) {
  auto* request = static_cast<CloseRequest*>(self);
  const auto now = std::chrono::steady_clock::now();
  // The user answering one of the shell's dialogs (the page asking about unsaved notes, say) is
  // not the page failing to answer.
  if (shell_dialog_showing()) request->deadline_ = now + kAnswerWait;
  if (now < request->deadline_) return G_SOURCE_CONTINUE;
  std::fprintf(stderr, "the page did not answer the close request; closing\n");
  request->tick_.forget();
  request->pending_.reset();
  request->decide(true);
  request->window_.destroy();
  return G_SOURCE_REMOVE;
}

void CloseRequest::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  // A new page has no listeners yet, and an earlier page's answer can no longer come.
  auto* request = static_cast<CloseRequest*>(self);
  request->listening_ = false;
  request->settle();
  request->decide(false);
}

}  // namespace scrivlet::shell

namespace scrivlet::shell {
namespace {

// The events a page may listen to. File drops, changes on disk, full-text search results and
// failures of the note history are delivered whether or not it listens.
constexpr std::string_view kCloseRequested = "close-requested";
constexpr std::string_view kDragDrop = "drag-drop";
constexpr std::string_view kOpenFiles = "open-files";
constexpr std::string_view kFsChange = "fs-change";
constexpr std::string_view kTextSearch = "text-search";
constexpr std::string_view kHistoryFailed = "history-failed";

void listen(CloseRequest& close_request, OpenRequests& open_requests, std::string_view operation,
            bool on, const Json& json, const ShellReply& reply) {
  const ServiceArgs args(operation, json);
  auto event = args.string("event");
  if (!event) return reply({false, Json(event.error())});
  if (*event == kCloseRequested) {
    close_request.set_listening(on);
  } else if (*event == kOpenFiles) {
    open_requests.set_listening(on);
  } else if (*event != kDragDrop && *event != kFsChange && *event != kTextSearch &&
             *event != kHistoryFailed) {
    return reply({false, Json(args.invalid("event", "unknown event \"" + *event + "\"").message)});
  }
  reply({true, Json(nullptr)});
}

void answer(CloseRequest& close_request, const Json& json, const ShellReply& reply) {
  const ServiceArgs args("window.answer_close_request", json);
  const Json* id = json.is_object() && json.contains("id") ? &json["id"] : nullptr;
  auto close = args.boolean("close");
  if (id == nullptr || !id->is_number_unsigned()) {
    return reply({false, Json(args.invalid("id", "expected the close request's id").message)});
  }
  if (!close) return reply({false, Json(close.error())});
  close_request.answer(id->get<std::uint64_t>(), *close);
  reply({true, Json(nullptr)});
}

}  // namespace

void register_close_request(ShellOperations& operations, CloseRequest& close_request,
                            OpenRequests& open_requests) {
  operations.add("event.listen",
                 [&close_request, &open_requests](const Json& args, const ShellReply& reply) {
                   listen(close_request, open_requests, "event.listen", true, args, reply);
                 });
  operations.add("event.unlisten",
                 [&close_request, &open_requests](const Json& args, const ShellReply& reply) {
                   listen(close_request, open_requests, "event.unlisten", false, args, reply);
                 });
  operations.add("window.answer_close_request",
                 [&close_request](const Json& args, const ShellReply& reply) {
                   answer(close_request, args, reply);
                 });
}

}  // namespace scrivlet::shell
