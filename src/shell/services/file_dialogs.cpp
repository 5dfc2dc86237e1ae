// "dialog.open" and "dialog.save": the desktop's file chooser, modal to the main window. The
// chooser is shown without a nested main loop; its response answers the request, so other
// requests keep being served while it is open. A bare name typed into the save dialog gets the
// chosen filter's first extension; if that names an existing file, the user is asked first.
#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "core/files/save_name.h"
#include "core/files/text_encoding.h"
#include "shell/gobject_ptr.h"
#include "shell/services/dialog_activity.h"
#include "shell/services/once_reply.h"
#include "shell/services/registrations.h"
#include "shell/services/service_args.h"

namespace scrivlet::shell {
namespace {

// A filter as added to a chooser, with the extensions it stands for.
struct AddedFilter {
  GtkFileFilter* filter;  // owned by the chooser
  std::vector<std::string> extensions;
};

struct ChooserRequest {
  ChooserRequest(GtkFileChooserNative* chooser, ShellReply reply, bool multiple)
      : dialog(chooser), answer(std::move(reply), {true, Json(nullptr)}), many(multiple) {}
  GObjectPtr<GtkFileChooserNative> dialog;
  OnceReply answer;  // a chooser that goes away unanswered counts as cancelled
  bool many;
  // Save dialogs only: the filters, and the window an overwrite question belongs to.
  std::vector<AddedFilter> filters;
  GtkWindow* parent = nullptr;
  DialogActivity activity;
};

// The question about replacing a file that the added extension named.
struct OverwriteQuestion {
  OverwriteQuestion(OnceReply reply, std::string chosen)
      : answer(std::move(reply)), path(std::move(chosen)) {}
  OnceReply answer;
  std::string path;
  DialogActivity activity;
};

// "md" -> "*.[mM][dD]": GTK compares patterns case-sensitively, note names are not.
std::string case_blind_pattern(const std::string& extension) {
  if (extension == "*") return "*";
  std::string pattern = "*.";
  for (char c : extension) {
    const char lower = g_ascii_tolower(c);
    const char upper = g_ascii_toupper(c);
    if (lower == upper) {
      pattern += c;
    } else {
      pattern += std::string{'[', lower, upper, ']'};
    }
  }
  return pattern;
}

std::vector<AddedFilter> add_filters(GtkFileChooser* chooser,
                                     const std::vector<FileFilter>& filters) {
  std::vector<AddedFilter> added;
  for (const FileFilter& f : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();  // floating: the chooser takes it
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const std::string& ext : f.extensions) {
      gtk_file_filter_add_pattern(filter, case_blind_pattern(ext).c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter);
    added.push_back({filter, f.extensions});
  }
  return added;
}

// The extensions of the filter in force when the chooser answered (the first one when the
// chooser does not say).
const std::vector<std::string>* chosen_extensions(GtkFileChooser* chooser,
                                                  const std::vector<AddedFilter>& filters) {
  if (filters.empty()) return nullptr;
  GtkFileFilter* current = gtk_file_chooser_get_filter(chooser);
  for (const AddedFilter& f : filters) {
    if (f.filter == current) return &f.extensions;
  }
  return &filters.front().extensions;
}

void on_overwrite_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* question = static_cast<OverwriteQuestion*>(data);
  question->answer.succeed(response == GTK_RESPONSE_ACCEPT ? Json(question->path) : Json(nullptr));
  gtk_widget_destroy(GTK_WIDGET(dialog));  // the question is freed with the dialog
}

void ask_overwrite(GtkWindow* parent, OnceReply answer, std::string path) {
  GCharPtr name(g_path_get_basename(path.c_str()));
  const std::string shown = utf8_lossy(name.get());
  GtkWidget* widget = gtk_message_dialog_new(
      parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "「%s」已存在。要替换它吗？", shown.c_str());
  GtkDialog* dialog = GTK_DIALOG(widget);
  gtk_dialog_add_button(dialog, "取消", GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(dialog, "替换", GTK_RESPONSE_ACCEPT);
  gtk_dialog_set_default_response(dialog, GTK_RESPONSE_CANCEL);
  auto question = std::make_unique<OverwriteQuestion>(std::move(answer), std::move(path));
  g_signal_connect_data(
      widget, "response", G_CALLBACK(&on_overwrite_response), question.release(),
      [](gpointer p, GClosure*) { delete static_cast<OverwriteQuestion*>(p); }, GConnectFlags{});
  gtk_widget_show(widget);
}

std::string path_text(const gchar* filename) { return utf8_lossy(filename); }

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* request = static_cast<ChooserRequest*>(data);
  // The request owns the chooser and is freed with it, after this emission has ended.
  GObjectPtr<GtkFileChooserNative> keep = std::move(request->dialog);
  Json value(nullptr);
  if (response == GTK_RESPONSE_ACCEPT) {
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    if (request->many) {
      value = Json::array();
      GSList* names = gtk_file_chooser_get_filenames(chooser);
      for (GSList* n = names; n != nullptr; n = n->next) {
        value.push_back(path_text(static_cast<gchar*>(n->data)));
      }
      g_slist_free_full(names, g_free);
      if (value.empty()) value = nullptr;
    } else {
      GCharPtr name(gtk_file_chooser_get_filename(chooser));
      if (name) value = path_text(name.get());
    }
  }
  if (value.is_string() && request->parent != nullptr) {
    const auto* extensions = chosen_extensions(GTK_FILE_CHOOSER(dialog), request->filters);
    const std::string typed = value.get<std::string>();
    std::string full = extensions ? with_filter_extension(typed, *extensions) : typed;
    if (full != typed) {
      // The chooser only asked about the name as typed; the completed name is asked about here.
      if (g_file_test(full.c_str(), G_FILE_TEST_EXISTS)) {
        return ask_overwrite(request->parent, std::move(request->answer), std::move(full));
      }
      value = full;
    }
  }
  request->answer.succeed(std::move(value));
}

void show(GtkFileChooserNative* chooser, ShellReply reply, bool multiple,
          std::vector<AddedFilter> save_filters = {}, GtkWindow* save_parent = nullptr) {
  auto request = std::make_unique<ChooserRequest>(chooser, std::move(reply), multiple);
  request->filters = std::move(save_filters);
  request->parent = save_parent;
  g_signal_connect_data(
      chooser, "response", G_CALLBACK(&on_response), request.release(),
      [](gpointer p, GClosure*) { delete static_cast<ChooserRequest*>(p); }, GConnectFlags{});
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

void open_dialog(MainWindow& window, const Json& json, const ShellReply& reply) {
  const ServiceArgs args("dialog.open", json);
  auto title = args.optional_string("title");
  auto directory = args.optional_boolean("directory", false);
  auto multiple = args.optional_boolean("multiple", false);
  auto filters = args.filters("filters");
  auto default_path = args.optional_string("default_path");
  if (auto bad = first_failure(title, directory, multiple, filters, default_path)) {
    return reply({false, Json(*bad)});
  }

  const std::string heading = title->value_or(*directory ? "选择文件夹" : "打开文件");
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      heading.c_str(), window.window(),
      *directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, "打开",
      "取消");
  GtkFileChooser* fc = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_select_multiple(fc, *multiple);
  gtk_file_chooser_set_local_only(fc, TRUE);
  if (!*directory) add_filters(fc, *filters);
  if (*default_path && !(*default_path)->empty()) {
    const std::string& p = **default_path;
    if (g_file_test(p.c_str(), G_FILE_TEST_IS_DIR)) {
      gtk_file_chooser_set_current_folder(fc, p.c_str());
    } else {
      gtk_file_chooser_set_filename(fc, p.c_str());
    }
  }
  show(chooser, reply, *multiple);
}

void save_dialog(MainWindow& window, const Json& json, const ShellReply& reply) {
  const ServiceArgs args("dialog.save", json);
  auto title = args.optional_string("title");
  auto filters = args.filters("filters");
  auto default_path = args.optional_string("default_path");
  if (auto bad = first_failure(title, filters, default_path)) return reply({false, Json(*bad)});

  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new(title->value_or("另存为").c_str(), window.window(),
                                  GTK_FILE_CHOOSER_ACTION_SAVE, "保存", "取消");
  GtkFileChooser* fc = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_local_only(fc, TRUE);
  // Writing over an existing file is asked about first.
  gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);
  auto added = add_filters(fc, *filters);
  // The proposal is either a bare name ("a.md") or a path whose folder is opened.
  const std::string proposal = default_path->value_or("");
  const auto slash = proposal.rfind('/');
  if (slash != std::string::npos) {
    const std::string folder = slash == 0 ? "/" : proposal.substr(0, slash);
    if (g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR)) {
      gtk_file_chooser_set_current_folder(fc, folder.c_str());
    }
    gtk_file_chooser_set_current_name(fc, proposal.substr(slash + 1).c_str());
  } else if (!proposal.empty()) {
    gtk_file_chooser_set_current_name(fc, proposal.c_str());
  }
  show(chooser, reply, false, std::move(added), window.window());
}

}  // namespace

void register_file_dialogs(ShellOperations& operations, MainWindow& window) {
  operations.add("dialog.open", [&window](const Json& args, const ShellReply& reply) {
    open_dialog(window, args, reply);
  });
  operations.add("dialog.save", [&window](const Json& args, const ShellReply& reply) {
    save_dialog(window, args, reply);
  });
}

}  // namespace scrivlet::shell
