#include "shell/command_channel.h"

#include <atomic>
#include <memory>
#include <string>
#include <utility>

#include "core/protocol/asset_table.h"
#include "core/channel/command_handler.h"
#include "core/channel/command_request.h"
#include "core/protocol/page_address.h"
#include "shell/request_queue.h"
#include "shell/services/page_events.h"

namespace scrivlet::shell {
namespace {

constexpr const char* kHandlerName = "scrivlet";

// Holds one request's reply until it is sent. Sending happens once, on the main thread.
class ReplySlot {
 public:
  ReplySlot(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(retain(context)) {}
  ReplySlot(const ReplySlot&) = delete;
  ReplySlot& operator=(const ReplySlot&) = delete;
  ~ReplySlot() { release(); }

  void send(const CommandAnswer& answer) {
    if (reply_ == nullptr) return;
    GObjectPtr<JSCValue> value =
        answer.value.is_string() ? as_object(answer) : as_json_text(answer);
    webkit_script_message_reply_return_value(reply_, value.get());
    release();
  }

 private:
  void release() {
    if (reply_ != nullptr) webkit_script_message_reply_unref(reply_);
    reply_ = nullptr;
    context_.reset();
  }

  // A text answer (a whole note, say) goes across as {ok, value} with the text as a JS string,
  // sparing a JSON encoding here and a JSON parse in the page.
  GObjectPtr<JSCValue> as_object(const CommandAnswer& answer) const {
    const auto& text = answer.value.get_ref<const std::string&>();
    GBytes* bytes = g_bytes_new(text.data(), text.size());
    GObjectPtr<JSCValue> string_value(jsc_value_new_string_from_bytes(context_.get(), bytes));
    g_bytes_unref(bytes);
    GObjectPtr<JSCValue> ok(jsc_value_new_boolean(context_.get(), answer.ok));
    GObjectPtr<JSCValue> object(jsc_value_new_object(context_.get(), nullptr, nullptr));
    jsc_value_object_set_property(object.get(), "ok", ok.get());
    jsc_value_object_set_property(object.get(), "value", string_value.get());
    return object;
  }

  // Any other answer travels as the JSON text of {ok, value}.
  GObjectPtr<JSCValue> as_json_text(const CommandAnswer& answer) const {
    Json envelope = Json::object();
    envelope["ok"] = answer.ok;
    envelope["value"] = answer.value;
    const std::string text = envelope.dump(-1, ' ', false, Json::error_handler_t::replace);
    return GObjectPtr<JSCValue>(jsc_value_new_string(context_.get(), text.c_str()));
  }

  WebKitScriptMessageReply* reply_;
  GObjectPtr<JSCContext> context_;
};

struct PendingAnswer {
  std::shared_ptr<ReplySlot> slot;
  CommandAnswer answer;
};

// A responder that may be called from any thread and answers at most once, on the main thread.
Responder make_responder(std::shared_ptr<ReplySlot> slot) {
  auto answered = std::make_shared<std::atomic<bool>>(false);
  return [slot = std::move(slot), answered](CommandAnswer answer) {
    if (answered->exchange(true)) return;
    auto* pending = new PendingAnswer{slot, std::move(answer)};
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
          auto* job = static_cast<PendingAnswer*>(p);
          job->slot->send(job->answer);
          return G_SOURCE_REMOVE;
        },
        pending, [](gpointer p) { delete static_cast<PendingAnswer*>(p); });
  };
}

// A weak reference to the view: the sink may outlive the window on a worker thread, and
// must never release the view's last reference there.
using ViewRef = std::shared_ptr<GWeakRef>;

struct PendingEvent {
  ViewRef view;
  std::string name;
  Json payload;
};

// An event sink that may be called from any thread and delivers each event on the main thread,
// in the order the events were sent, while the view still exists.
EventSink make_event_sink(WebKitWebView* view) {
  ViewRef ref(new GWeakRef, [](GWeakRef* r) {
    g_weak_ref_clear(r);
    delete r;
  });
  g_weak_ref_init(ref.get(), view);
  return [ref](std::string_view name, Json payload) {
    auto* pending = new PendingEvent{ref, std::string(name), std::move(payload)};
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
          auto* event = static_cast<PendingEvent*>(p);
          GObjectPtr<WebKitWebView> target(
              static_cast<WebKitWebView*>(g_weak_ref_get(event->view.get())));
          if (target) emit_page_event(target.get(), event->name, event->payload);
          return G_SOURCE_REMOVE;
        },
        pending, [](gpointer p) { delete static_cast<PendingEvent*>(p); });
  };
}

bool served_from_asset_table(WebKitWebView* view) {
  const gchar* uri = webkit_web_view_get_uri(view);
  return uri != nullptr && is_index_document_address(uri);
}

}  // namespace

CommandChannel::CommandChannel(WebKitUserContentManager* manager, WebKitWebView* view,
                               const ShellOperations& operations)
    : manager_(retain(manager)),
      view_(view),
      operations_(operations),
      requests_(std::make_shared<RequestQueue>(
          [this](const CommandRequest& request, const Responder& respond) {
            run(request, respond);
          })) {
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName,
                                                                         nullptr);
  const std::string signal = std::string("script-message-with-reply-received::") + kHandlerName;
  message_signal_.reset(manager, g_signal_connect(manager, signal.c_str(),
                                                  G_CALLBACK(&CommandChannel::on_message), this));
}

CommandChannel::~CommandChannel() {
  message_signal_.disconnect();
  webkit_user_content_manager_unregister_script_message_handler(manager_.get(), kHandlerName);
}

gboolean CommandChannel::on_message(WebKitUserContentManager*, JSCValue* value,
                                    WebKitScriptMessageReply* reply, gpointer self) {
  static_cast<CommandChannel*>(self)->dispatch(value, reply);
  return TRUE;  // every request is answered, now or later
}

void CommandChannel::dispatch(JSCValue* value, WebKitScriptMessageReply* reply) {
  auto slot = std::make_shared<ReplySlot>(reply, jsc_value_get_context(value));
  Responder respond = make_responder(slot);

  if (!served_from_asset_table(view_)) {
    respond({false, Json("the command channel only serves the application's own page")});
    return;
  }
  std::string text = jsc_value_is_string(value) ? take_string(jsc_value_to_string(value)) : "";
  requests_->add(std::move(text), std::move(respond));
}

void CommandChannel::run(const CommandRequest& request, const Responder& respond) {
  const std::string& name = request.name;
  const Json& args = request.args;
  if (handle_host_command(name, args, respond, make_event_sink(view_))) return;
  if (operations_.run(name, args, [respond](CommandAnswer a) { respond(std::move(a)); })) return;
  respond({false, Json(command_not_found_text(name))});
}

void add_injected_scripts(WebKitUserContentManager* manager) {
  for (const InjectedScript& script : injected_scripts()) {
    const std::string source(script.source);
    WebKitUserScript* user_script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, user_script);
    webkit_user_script_unref(user_script);
  }
}

}  // namespace scrivlet::shell
