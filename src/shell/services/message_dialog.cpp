// "dialog.message": the native message dialog, also the question and confirmation dialog. It is
// modal to the main window and answered from its response signal, never from a nested loop.
// Answer: true for OK (also for a message without a cancel button), false otherwise.
#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>

#include "core/app/app_config.h"
#include "shell/services/dialog_activity.h"
#include "shell/services/once_reply.h"
#include "shell/services/registrations.h"
#include "shell/services/service_args.h"

namespace scrivlet::shell {
namespace {

constexpr const char* kOperation = "dialog.message";

struct MessageRequest {
  explicit MessageRequest(ShellReply reply) : answer(std::move(reply), {true, Json(false)}) {}
  OnceReply answer;  // a dialog destroyed unanswered counts as not confirmed
  DialogActivity activity;
};

std::optional<GtkMessageType> message_type(const std::string& kind) {
  if (kind == "info") return GTK_MESSAGE_INFO;
  if (kind == "warning") return GTK_MESSAGE_WARNING;
  if (kind == "error") return GTK_MESSAGE_ERROR;
  return std::nullopt;
}

// A page label is shown as written: no mnemonic underscores.
void add_page_button(GtkDialog* dialog, const std::string& label, gint response) {
  GtkWidget* button = gtk_button_new_with_label(label.c_str());
  gtk_widget_set_can_default(button, TRUE);
  gtk_widget_show(button);
  gtk_dialog_add_action_widget(dialog, button, response);
}

// The interface's own labels when the page names none.
constexpr const char* kDefaultOkLabel = "确定";
constexpr const char* kDefaultCancelLabel = "取消";

void on_response(GtkDialog* dialog, gint response, gpointer data) {
  static_cast<MessageRequest*>(data)->answer.succeed(Json(response == GTK_RESPONSE_OK));
  gtk_widget_destroy(GTK_WIDGET(dialog));  // the request is freed with the dialog
}

void show_message(MainWindow& window, const Json& json, const ShellReply& reply) {
  const ServiceArgs args(kOperation, json);
  auto message = args.string("message");
  auto title = args.optional_string("title");
  auto kind = args.optional_string("kind");
  auto ok_label = args.optional_string("ok_label");
  auto cancel_label = args.optional_string("cancel_label");
  auto ask = args.optional_boolean("cancel", false);
  if (auto bad = first_failure(message, title, kind, ok_label, cancel_label, ask)) {
    return reply({false, Json(*bad)});
  }
  const auto type = message_type(kind->value_or("info"));
  if (!type) {
    return reply({false, Json(args.invalid("kind", "unknown kind \"" + **kind +
                                                       "\", expected info, warning or error")
                                  .message)});
  }

  GtkWidget* widget = gtk_message_dialog_new(
      window.window(),
      static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), *type,
      GTK_BUTTONS_NONE, "%s", message->c_str());
  GtkDialog* dialog = GTK_DIALOG(widget);
  const std::string heading = title->value_or(std::string(app_config::kMainWindowTitle));
  gtk_window_set_title(GTK_WINDOW(widget), heading.c_str());
  if (*ask) {
    if (*cancel_label) {
      add_page_button(dialog, **cancel_label, GTK_RESPONSE_CANCEL);
    } else {
      add_page_button(dialog, kDefaultCancelLabel, GTK_RESPONSE_CANCEL);
    }
  }
  if (*ok_label) {
    add_page_button(dialog, **ok_label, GTK_RESPONSE_OK);
  } else {
    add_page_button(dialog, kDefaultOkLabel, GTK_RESPONSE_OK);
  }
  gtk_dialog_set_default_response(dialog, GTK_RESPONSE_OK);

  auto request = std::make_unique<MessageRequest>(reply);
  g_signal_connect_data(
      widget, "response", G_CALLBACK(&on_response), request.release(),
      [](gpointer p, GClosure*) { delete static_cast<MessageRequest*>(p); }, GConnectFlags{});
  gtk_widget_show(widget);
}

}  // namespace

void register_message_dialog(ShellOperations& operations, MainWindow& window) {
  operations.add(kOperation, [&window](const Json& args, const ShellReply& reply) {
    show_message(window, args, reply);
  });
}

}  // namespace scrivlet::shell
