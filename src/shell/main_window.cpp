/*
 * Ties a GTK toplevel and its web view to the signal handlers that carry a close from request to
 * teardown. A close request reaches on_delete, which may hold it back; otherwise GTK destroys the
 * window, and on_destroy saves its state, clears window_ and runs the destroyed handler. A null
 * window_ marks the window as gone. A registry filled by the constructor and emptied by the
 * destructor lets find_window look windows up by label.
 */
#include "shell/main_window.h"

#include <vector>

#include "core/app/app_config.h"

namespace scrivlet::shell {
namespace {

std::vector<MainWindow*>& window_registry() {
  static std::vector<MainWindow*> windows;
  return windows;
}

}  // namespace

MainWindow* find_window(std::string_view label) {
  for (MainWindow* w : window_registry()) {
    // A destroyed window stays registered until its object is deleted, so it is skipped; a newer
    // window with the same label can still be found.
    if (w->label() == label && !w->destroyed()) return w;
  }
  return nullptr;
}

MainWindow::MainWindow(std::string label, WebKitWebView* view)
    : label_(std::move(label)),
      window_(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL))),
      view_(view) {
  const std::string title(app_config::kMainWindowTitle);
  gtk_window_set_title(window_, title.c_str());
  gtk_window_set_resizable(window_, TRUE);
  GdkGeometry hints{};
  hints.min_width = app_config::kMinInnerWidth;
  hints.min_height = app_config::kMinInnerHeight;
  gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

  state_ = std::make_unique<WindowStateStore>(window_);
  // The saved state is applied before present() shows the window.
  state_->restore();

  // The web view asks to be closed when a WebDriver session ends: the window goes with it.
  view_close_signal_.reset(
      view_, g_signal_connect(view_, "close", G_CALLBACK(&MainWindow::on_view_close), this));
  delete_signal_.reset(
      window_, g_signal_connect(window_, "delete-event", G_CALLBACK(&MainWindow::on_delete), this));
  destroy_signal_.reset(
      window_, g_signal_connect(window_, "destroy", G_CALLBACK(&MainWindow::on_destroy), this));
  // Taskbars and window switchers show the native title: it follows the page's title
  // ("● 周报.md - 松窗手账").
  title_signal_.reset(view_, g_signal_connect(view_, "notify::title",
                                              G_CALLBACK(&MainWindow::on_page_title), this));
  window_registry().push_back(this);
}

MainWindow::~MainWindow() {
  auto& reg = window_registry();
  std::erase(reg, this);
  // The handlers go before the widget does, so gtk_widget_destroy below cannot call on_destroy on
  // a half-destroyed object. Deleting a window that is still open therefore does not run the
  // destroyed handler.
  delete_signal_.disconnect();
  title_signal_.disconnect();
  view_close_signal_.disconnect();
  destroy_signal_.disconnect();
  if (window_ != nullptr) {
    state_->save();
    GtkWidget* w = GTK_WIDGET(window_);
    window_ = nullptr;
    gtk_widget_destroy(w);
  }
}

void MainWindow::load(std::string_view uri) {
  webkit_web_view_load_uri(view_, std::string(uri).c_str());
}

void MainWindow::present() {
  gtk_widget_show_all(GTK_WIDGET(window_));
  gtk_window_present(window_);
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

void MainWindow::evaluate_script(const std::string& script) {
  if (window_ == nullptr) return;
  // The view goes with its window, hence the check above. The length is passed explicitly, so the
  // script is not measured up to its first NUL.
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

void MainWindow::destroy() {
  if (window_ != nullptr) gtk_widget_destroy(GTK_WIDGET(window_));
}

void MainWindow::set_close_request_handler(std::function<bool()> handler) {
  close_request_ = std::move(handler);
}

void MainWindow::set_destroyed_handler(std::function<void()> handler) {
  destroyed_ = std::move(handler);
}

void MainWindow::on_view_close(WebKitWebView*, gpointer self) {
  static_cast<MainWindow*>(self)->destroy();
}

gboolean MainWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* w = static_cast<MainWindow*>(self);
  // With no handler, or one that answers true, FALSE lets GTK go on to destroy the window, which
  // leads to on_destroy.
  if (w->close_request_ && !w->close_request_()) return TRUE;  // kept open, for now
  return FALSE;
}

void MainWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* w = static_cast<MainWindow*>(self);
  w->state_->save();
  // With window_ null, the destructor neither saves the state nor destroys the widget a second
  // time.
  w->window_ = nullptr;
  w->delete_signal_.disconnect();
  w->view_close_signal_.disconnect();
  w->destroy_signal_.disconnect();
  // Runs last, so the handler already sees destroyed() as true and the state saved.
  if (w->destroyed_) w->destroyed_();
}

void MainWindow::set_fixed_title(const std::string& title) {
  title_signal_.disconnect();
  if (window_ != nullptr) gtk_window_set_title(window_, title.c_str());
}

void MainWindow::on_page_title(WebKitWebView* view, GParamSpec*, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  const char* title = webkit_web_view_get_title(view);
  if (window->window_ == nullptr || title == nullptr || title[0] == '\0') return;
  gtk_window_set_title(window->window_, title);
}

}  // namespace scrivlet::shell
