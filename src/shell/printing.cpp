#include "shell/printing.h"

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/print/pdf_text_layer.h"
#include "shell/gobject_ptr.h"

namespace scrivlet::shell {
namespace {

void on_failed(WebKitPrintOperation*, GError* error, gpointer) {
  g_warning("printing failed: %s", error != nullptr ? error->message : "unknown");
}

// A PDF a print operation writes: where the printer writes it, and where it goes once its text
// layer is mended (empty: it stays where it was written).
struct PdfOutput {
  std::string written;
  std::string target;
  bool failed = false;
};

void delete_output(gpointer data, GClosure*) { delete static_cast<PdfOutput*>(data); }

void on_output_failed(WebKitPrintOperation*, GError*, gpointer data) {
  static_cast<PdfOutput*>(data)->failed = true;
}

// The printed PDF names some glyphs by the wrong characters (ideographs as radicals); they are
// mended before the file is put in place, so a finished file is whole and reads right. A file
// that cannot be mended is kept as printed.
void place_pdf(const PdfOutput& output) {
  if (output.failed || !g_file_test(output.written.c_str(), G_FILE_TEST_IS_REGULAR)) return;
  if (auto mended = print::mend_pdf_text_layer(output.written); !mended) {
    g_warning("%s", mended.error().c_str());
  }
  if (!output.target.empty() && std::rename(output.written.c_str(), output.target.c_str()) != 0) {
    g_warning("cannot move the printed PDF to %s", output.target.c_str());
  }
}

void on_finished(WebKitPrintOperation* operation, gpointer data) {
  if (data != nullptr) {
    place_pdf(*static_cast<PdfOutput*>(data));
    g_signal_handlers_disconnect_by_func(operation, reinterpret_cast<gpointer>(&on_output_failed),
                                         data);
  }
  // A failure is followed by "finished" more than once, so the reference is dropped on the first
  // and the handlers go with it (the output with the last of them).
  g_signal_handlers_disconnect_by_func(operation, reinterpret_cast<gpointer>(&on_finished), data);
  g_object_unref(operation);
}

// Printing goes on after the request is answered: the operation keeps itself alive until it has
// finished ("finished" follows a failure too), and then puts `output`, if any, in place.
void keep_until_finished(WebKitPrintOperation* operation, std::unique_ptr<PdfOutput> output) {
  g_object_ref(operation);
  if (!output) {
    g_signal_connect(operation, "finished", G_CALLBACK(&on_finished), nullptr);
    return;
  }
  PdfOutput* data = output.release();
  g_signal_connect(operation, "failed", G_CALLBACK(&on_output_failed), data);
  g_signal_connect_data(operation, "finished", G_CALLBACK(&on_finished), data, &delete_output,
                        GConnectFlags{});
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
// looked up through GTK's own translations. The printer writes a sibling file, which becomes
// `path` once printing has finished and its text layer is mended.
bool print_to_file(WebKitPrintOperation* operation, const std::string& path) {
  auto output = std::make_unique<PdfOutput>(PdfOutput{path + ".printing", path});
  GCharPtr uri(g_filename_to_uri(output->written.c_str(), nullptr, nullptr));
  if (!uri) return false;
  GObjectPtr<GtkPrintSettings> settings(gtk_print_settings_new());
  gtk_print_settings_set_printer(settings.get(), file_printer_name().c_str());
  gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri.get());
  webkit_print_operation_set_print_settings(operation, settings.get());
  keep_until_finished(operation, std::move(output));
  webkit_print_operation_print(operation);
  return true;
}

// The PDF file the dialog's choices print to, if they print to one: the file printer's output
// in PDF (its default format).
std::unique_ptr<PdfOutput> dialog_pdf_output(WebKitPrintOperation* operation) {
  GtkPrintSettings* settings = webkit_print_operation_get_print_settings(operation);
  if (settings == nullptr) return nullptr;
  const char* uri = gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_URI);
  const char* format = gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT);
  if (uri == nullptr || (format != nullptr && std::strcmp(format, "pdf") != 0)) return nullptr;
  std::string path = take_string(g_filename_from_uri(uri, nullptr, nullptr));
  if (path.empty()) return nullptr;
  return std::make_unique<PdfOutput>(PdfOutput{std::move(path), {}});
}

struct PrintJob {
  GObjectPtr<WebKitPrintOperation> operation;
  GtkWindow* parent;  // the main window; the dialog is modal to it
};

// The print dialog runs its own loop until it is closed, so it is started from the main loop,
// after the page's request has been answered, never from inside the request.
gboolean run_dialog(gpointer data) {
  std::unique_ptr<PrintJob> job(static_cast<PrintJob*>(data));
  WebKitPrintOperation* operation = job->operation.get();
  if (webkit_print_operation_run_dialog(operation, job->parent) ==
      WEBKIT_PRINT_OPERATION_RESPONSE_PRINT) {
    keep_until_finished(operation, dialog_pdf_output(operation));
  }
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
