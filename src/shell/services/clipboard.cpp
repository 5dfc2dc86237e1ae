// "clipboard.read_text", "clipboard.read" and "clipboard.write_text" on the desktop's clipboard
// (not the primary selection). Reading asks the clipboard's owner for text without blocking the
// main loop; a clipboard that holds no text answers null.
//
// "clipboard.read" also tells whether the copying program marked the content as secret: password
// managers offer the target "x-kde-passwordManagerHint" with the value "secret" (X11 and
// Wayland alike). A secret is answered as {text: null, secret: true}; its text never reaches the
// page.
//
// "clipboard.read_image" answers the clipboard's image as PNG bytes in base64
// ({type: "image/png", data}), or null when it holds no image. PNG offered by the owner (as
// screenshot tools do) is passed on as it is; any other image format is converted to PNG.
#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <string_view>

#include "core/files/image_files.h"
#include "shell/gobject_ptr.h"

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

constexpr const char* kPasswordManagerHint = "x-kde-passwordManagerHint";

Json clipboard_entry(const gchar* text, bool secret) {
  return Json{{"text", text != nullptr && !secret ? Json(std::string(text)) : Json(nullptr)},
              {"secret", secret}};
}

bool marked_secret(GtkSelectionData* data) {
  if (data == nullptr || gtk_selection_data_get_length(data) <= 0) return false;
  const auto* bytes = reinterpret_cast<const char*>(gtk_selection_data_get_data(data));
  std::string_view value(bytes, static_cast<std::size_t>(gtk_selection_data_get_length(data)));
  while (!value.empty() && (value.back() == '\0' || value.back() == '\n' || value.back() == ' ')) {
    value.remove_suffix(1);
  }
  return value == "secret";
}

// One "clipboard.read": the hint, then the text, then the hint again, so that an owner that
// changes between the two reads cannot slip a secret's text through as a plain one.
struct EntryRead {
  OnceReply reply;
  std::string text;
  bool has_text = false;
};

void ask_hint(std::unique_ptr<EntryRead> read, GtkClipboardReceivedFunc then) {
  gtk_clipboard_request_contents(desktop_clipboard(),
                                 gdk_atom_intern_static_string(kPasswordManagerHint), then,
                                 read.release());
}

void on_second_hint(GtkClipboard*, GtkSelectionData* data, gpointer user) {
  std::unique_ptr<EntryRead> read(static_cast<EntryRead*>(user));
  bool secret = marked_secret(data);
  read->reply.succeed(clipboard_entry(read->has_text ? read->text.c_str() : nullptr, secret));
}

void on_text(GtkClipboard*, const gchar* text, gpointer user) {
  std::unique_ptr<EntryRead> read(static_cast<EntryRead*>(user));
  if (text == nullptr) return read->reply.succeed(clipboard_entry(nullptr, false));
  read->text = text;
  read->has_text = true;
  ask_hint(std::move(read), &on_second_hint);
}

void on_first_hint(GtkClipboard*, GtkSelectionData* data, gpointer user) {
  std::unique_ptr<EntryRead> read(static_cast<EntryRead*>(user));
  if (marked_secret(data)) return read->reply.succeed(clipboard_entry(nullptr, true));
  gtk_clipboard_request_text(desktop_clipboard(), &on_text, read.release());
}

void read_entry(const ShellReply& reply) {
  auto read = std::make_unique<EntryRead>(
      EntryRead{OnceReply(reply, CommandAnswer{true, clipboard_entry(nullptr, false)}), {}, false});
  ask_hint(std::move(read), &on_first_hint);
}

// Answers the PNG bytes, or fails when they are more than the page takes in one image.
void answer_png(OnceReply& answer, const char* bytes, std::size_t size) {
  if (size > kMaxImageBytes) {
    return answer.fail("图片过大: " + std::to_string(size / (1024 * 1024)) + " MB (上限 " +
                       std::to_string(kMaxImageBytes / (1024 * 1024)) + " MB)");
  }
  GCharPtr b64(g_base64_encode(reinterpret_cast<const guchar*>(bytes), size));
  answer.succeed(Json{{"type", "image/png"}, {"data", std::string(b64.get())}});
}

void on_pixbuf(GtkClipboard*, GdkPixbuf* pixbuf, gpointer user) {
  std::unique_ptr<OnceReply> answer(static_cast<OnceReply*>(user));
  if (pixbuf == nullptr) return answer->succeed(Json(nullptr));
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* raw_error = nullptr;
  if (!gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", &raw_error, nullptr)) {
    GErrorPtr error(raw_error);
    return answer->fail(error ? error->message : "PNG encoding failed");
  }
  GCharPtr owned(buffer);
  answer_png(*answer, owned.get(), size);
}

void on_png(GtkClipboard*, GtkSelectionData* data, gpointer user) {
  std::unique_ptr<OnceReply> answer(static_cast<OnceReply*>(user));
  const gint length = data != nullptr ? gtk_selection_data_get_length(data) : -1;
  constexpr std::string_view kSignature = "\x89PNG\r\n\x1a\n";
  if (length > static_cast<gint>(kSignature.size())) {
    const auto* bytes = reinterpret_cast<const char*>(gtk_selection_data_get_data(data));
    if (std::string_view(bytes, kSignature.size()) == kSignature) {
      return answer_png(*answer, bytes, static_cast<std::size_t>(length));
    }
  }
  // No PNG on offer: any image the clipboard can give, converted.
  gtk_clipboard_request_image(desktop_clipboard(), &on_pixbuf, answer.release());
}

void read_image(const ShellReply& reply) {
  auto request = std::make_unique<OnceReply>(reply, CommandAnswer{true, Json(nullptr)});
  gtk_clipboard_request_contents(desktop_clipboard(), gdk_atom_intern_static_string("image/png"),
                                 &on_png, request.release());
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
  operations.add("clipboard.read", [](const Json&, const ShellReply& reply) { read_entry(reply); });
  operations.add("clipboard.read_image",
                 [](const Json&, const ShellReply& reply) { read_image(reply); });
  operations.add("clipboard.write_text", &write_text);
}

}  // namespace scrivlet::shell
