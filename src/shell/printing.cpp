#include "shell/printing.h"

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <webkit2/webkit2.h>

#include <memory>

#include "shell/gobject_ptr.h"

namespace scrivlet::shell {
namespace {

void on_failed(WebKitPrintOperation*, GError* error, gpointer) {
  g_warning("printing failed: %s", error != nullptr ? error->message : "unknown");
}

void on_finished(WebKitPrintOperation* operation, gpointer) {
  g_signal_handlers_disconnect_by_func(operation, reinterpret_cast<gpointer>(&on_finished),
                                       nullptr);
  g_object_unref(operation);
}

// A4 paper with the document's margins: 18 mm at the top and bottom, 16 mm at the sides. The web
// view lays pages out in the page setup's printable area and does not apply the page's own
// @page margins, so they are given here.
GObjectPtr<GtkPageSetup> document_page_setup() {
  GObjectPtr<GtkPageSetup> page(gtk_page_setup_new());
  GtkPaperSize* a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);
  gtk_page_setup_set_paper_size(page.get(), a4);
  gtk_paper_size_free(a4);
  gtk_page_setup_set_top_margin(page.get(), 18, GTK_UNIT_MM);
  gtk_page_setup_set_bottom_margin(page.get(), 18, GTK_UNIT_MM);
  gtk_page_setup_set_left_margin(page.get(), 16, GTK_UNIT_MM);
  gtk_page_setup_set_right_margin(page.get(), 16, GTK_UNIT_MM);
  return page;
}

// GTK's file printer. Its name is translated into the interface language, so it is found
// among the printers: the one named "Print to File" in GTK's catalogue, else the first virtual
// printer that takes PDF.
std::string file_printer_name() {
  struct Found {
    std::string wanted;
    std::string named;
    std::string virtual_pdf;
  } found{g_dgettext("gtk30", "Print to File"), {}, {}};
  gtk_enumerate_printers(
      [](GtkPrinter* printer, gpointer data) -> gboolean {
        auto* f = static_cast<Found*>(data);
        const std::string name = gtk_printer_get_name(printer);
        if (name == f->wanted) f->named = name;
        if (f->virtual_pdf.empty() && gtk_printer_is_virtual(printer) &&
            gtk_printer_accepts_pdf(printer)) {
          f->virtual_pdf = name;
        }
        return FALSE;
      },
      &found, nullptr, TRUE);
  if (!found.named.empty()) return found.named;
  return found.virtual_pdf.empty() ? found.wanted : found.virtual_pdf;
}

// Printed to `path` as PDF. GTK's file printer is named in the user's language, so its name is
// looked up through GTK's own translations.
bool print_to_file(WebKitPrintOperation* operation, const std::string& path) {
  GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  if (!uri) return false;
  GObjectPtr<GtkPrintSettings> settings(gtk_print_settings_new());
  gtk_print_settings_set_printer(settings.get(), file_printer_name().c_str());
  gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri.get());
  webkit_print_operation_set_print_settings(operation, settings.get());
  // Printing goes on after the request is answered: the operation keeps itself alive until
  // it has finished ("finished" follows a failure too).
  // A failure is followed by "finished" more than once, so the reference is dropped on the first
  // and the handler goes with it.
  g_object_ref(operation);
  g_signal_connect(operation, "finished", G_CALLBACK(&on_finished), nullptr);
  webkit_print_operation_print(operation);
  return true;
}

struct PrintJob {
  GObjectPtr<WebKitPrintOperation> operation;
  GtkWindow* parent;  // the main window; the dialog is modal to it
};

// The print dialog runs its own loop until it is closed, so it is started from the main loop,
// after the page's request has been answered, never from inside the request.
gboolean run_dialog(gpointer data) {
  std::unique_ptr<PrintJob> job(static_cast<PrintJob*>(data));
  webkit_print_operation_run_dialog(job->operation.get(), job->parent);
  return G_SOURCE_REMOVE;
}

void start_printing(MainWindow& window, const std::string& pdf_path, const ShellReply& reply) {
  if (window.destroyed()) return reply({false, Json("the window is closed")});
  GObjectPtr<WebKitPrintOperation> operation(webkit_print_operation_new(window.web_view()));
  g_signal_connect(operation.get(), "failed", G_CALLBACK(&on_failed), nullptr);
  // The dialog starts from these; the user may change them there.
  webkit_print_operation_set_page_setup(operation.get(), document_page_setup().get());
  if (!pdf_path.empty()) {
    if (!print_to_file(operation.get(), pdf_path)) {
      return reply({false, Json("not an absolute path: " + pdf_path)});
    }
    return reply({true, Json(nullptr)});
  }
  g_idle_add(&run_dialog, new PrintJob{std::move(operation), window.window()});
  reply({true, Json(nullptr)});
}

}  // namespace

void register_printing(ShellOperations& operations, MainWindow& window, std::string pdf_path) {
  operations.add("webview.print",
                 [&window, pdf = std::move(pdf_path)](const Json&, const ShellReply& reply) {
                   start_printing(window, pdf, reply);
                 });
}

}  // namespace scrivlet::shell
