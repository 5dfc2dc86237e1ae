// "dialog.prompt": the native text question that stands in for the page's prompt(). It shows
// the message, a text field holding the default value and OK/Cancel; it is modal to the main
// window and answered from its response signal. Answer: the field's text for OK (Enter in the
// field is OK), null for Cancel, Escape or a dialog closed unanswered.
#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "core/app/app_config.h"
#include "shell/services/dialog_activity.h"
#include "shell/services/once_reply.h"
#include "shell/services/registrations.h"
#include "shell/services/service_args.h"

namespace scrivlet::shell {
namespace {

constexpr const char* kOperation = "dialog.prompt";
constexpr const char* kOkLabel = "确定";
constexpr const char* kCancelLabel = "取消";

struct PromptRequest {
  PromptRequest(ShellReply reply, GtkEntry* field)
      : answer(std::move(reply), {true, Json(nullptr)}), entry(field) {}
  OnceReply answer;
  GtkEntry* entry;  // owned by the dialog, which outlives the request
  DialogActivity activity;
};

void add_button(GtkDialog* dialog, const char* label, gint response) {
  GtkWidget* button = gtk_button_new_with_label(label);
  gtk_widget_set_can_default(button, TRUE);
  gtk_widget_show(button);
  gtk_dialog_add_action_widget(dialog, button, response);
}

void on_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* request = static_cast<PromptRequest*>(data);
  if (response == GTK_RESPONSE_OK) {
    request->answer.succeed(Json(std::string(gtk_entry_get_text(request->entry))));
  } else {
    request->answer.succeed(Json(nullptr));
  }
  gtk_widget_destroy(GTK_WIDGET(dialog));  // the request is freed with the dialog
}

void show_prompt(MainWindow& window, const Json& json, const ShellReply& reply) {
  const ServiceArgs args(kOperation, json);
  auto message = args.string("message");
  auto title = args.optional_string("title");
  auto value = args.optional_string("default_value");
  if (auto bad = first_failure(message, title, value)) return reply({false, Json(*bad)});

  GtkWidget* widget = gtk_message_dialog_new(
      window.window(),
      static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", message->c_str());
  GtkDialog* dialog = GTK_DIALOG(widget);
  const std::string heading = title->value_or(std::string(app_config::kMainWindowTitle));
  gtk_window_set_title(GTK_WINDOW(widget), heading.c_str());
  add_button(dialog, kCancelLabel, GTK_RESPONSE_CANCEL);
  add_button(dialog, kOkLabel, GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(dialog, GTK_RESPONSE_OK);

  GtkWidget* field = gtk_entry_new();
  gtk_entry_set_text(GTK_ENTRY(field), value->value_or("").c_str());
  gtk_entry_set_activates_default(GTK_ENTRY(field), TRUE);
  gtk_container_add(GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(widget))),
                    field);
  gtk_widget_show(field);
  gtk_widget_grab_focus(field);

  auto request = std::make_unique<PromptRequest>(reply, GTK_ENTRY(field));
  g_signal_connect_data(
      widget, "response", G_CALLBACK(&on_response), request.release(),
      [](gpointer p, GClosure*) { delete static_cast<PromptRequest*>(p); }, GConnectFlags{});
  gtk_widget_show(widget);
}

}  // namespace

void register_prompt_dialog(ShellOperations& operations, MainWindow& window) {
  operations.add(kOperation, [&window](const Json& args, const ShellReply& reply) {
    show_prompt(window, args, reply);
  });
}

}  // namespace scrivlet::shell
