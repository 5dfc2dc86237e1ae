// The main window: a GTK window holding the web view that shows the page.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "shell/gobject_ptr.h"
#include "shell/window_state_store.h"

namespace scrivlet::shell {

class MainWindow {
 public:
  // `view` is a new floating web view; the window takes it.
  MainWindow(std::string label, WebKitWebView* view);
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;
  ~MainWindow();

  const std::string& label() const { return label_; }
  GtkWindow* window() const { return window_; }
  WebKitWebView* web_view() const { return view_; }
  bool destroyed() const { return window_ == nullptr; }

  void load(std::string_view uri);
  void present();
  // Runs `script` in the page; the result and any failure are ignored.
  void evaluate_script(const std::string& script);
  // Destroys the window without asking the page (the close has been decided).
  void destroy();
  // Names the window `title` from now on: a title the page sets itself is kept, and the native
  // title no longer follows the page's title.
  void set_fixed_title(const std::string& title);

  // Called on every close request (title-bar button, Alt+F4); answering true lets the window
  // close. Without a handler the window closes.
  void set_close_request_handler(std::function<bool()> handler);
  // Called once the window is gone.
  void set_destroyed_handler(std::function<void()> handler);

 private:
  static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer self);
  static void on_view_close(WebKitWebView* view, gpointer self);
  static void on_destroy(GtkWidget* widget, gpointer self);
  static void on_page_title(WebKitWebView* view, GParamSpec* spec, gpointer self);

  std::string label_;
  GtkWindow* window_;    // owned by GTK as a toplevel; null once destroyed
  WebKitWebView* view_;  // owned by the window
  std::unique_ptr<WindowStateStore> state_;
  std::function<bool()> close_request_;
  std::function<void()> destroyed_;
  SignalConnection delete_signal_;
  SignalConnection view_close_signal_;
  SignalConnection destroy_signal_;
  SignalConnection title_signal_;
};

// The window with this label, or null (for code that only knows the label).
MainWindow* find_window(std::string_view label);

}  // namespace scrivlet::shell
