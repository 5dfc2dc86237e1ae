// "clipboard.read_text" and "clipboard.write_text" on the desktop's clipboard (not the primary
// selection). Reading asks the clipboard's owner for text without blocking the main loop; a
// clipboard that holds no text answers null.
#include <gtk/gtk.h>

#include <memory>

#include "shell/services/once_reply.h"
#include "shell/services/registrations.h"
#include "shell/services/service_args.h"

namespace scrivlet::shell {
namespace {

GtkClipboard* desktop_clipboard() { return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD); }

void read_text(const ShellReply& reply) {
  auto request = std::make_unique<OnceReply>(reply, CommandAnswer{true, Json(nullptr)});
  gtk_clipboard_request_text(
      desktop_clipboard(),
      [](GtkClipboard*, const gchar* text, gpointer data) {
        std::unique_ptr<OnceReply> answer(static_cast<OnceReply*>(data));
        answer->succeed(text != nullptr ? Json(std::string(text)) : Json(nullptr));
      },
      request.release());
}

void write_text(const Json& json, const ShellReply& reply) {
  auto text = ServiceArgs("clipboard.write_text", json).string("text");
  if (!text) return reply({false, Json(text.error())});
  gtk_clipboard_set_text(desktop_clipboard(), text->data(), static_cast<gint>(text->size()));
  // Keeps the text available to others after the program has ended, where a clipboard manager
  // runs.
  gtk_clipboard_set_can_store(desktop_clipboard(), nullptr, 0);
  reply({true, Json(nullptr)});
}

}  // namespace

void register_clipboard(ShellOperations& operations) {
  operations.add("clipboard.read_text",
                 [](const Json&, const ShellReply& reply) { read_text(reply); });
  operations.add("clipboard.write_text", &write_text);
}

}  // namespace scrivlet::shell
