// One window per user setup: a second start of the program hands its files to the running one
// (a unique GApplication; its "open" signal), or its request for a new note (the application's
// "new-note" action), and ends. The application's bus name is made from
// the per-user config and data folders, so programs running with different folders (separate
// test hosts, say) never hand off to each other. Without a session bus every start is its own.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/app/startup_options.h"
#include "shell/gobject_ptr.h"

namespace scrivlet::shell {

class SingleInstance {
 public:
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;
  ~SingleInstance() = default;

  // Registers this start. When another instance runs already (and this start is no self-test
  // and no automation session, which always get their own window), hands it `options.files`
  // and `options.new_note`, asks it to come to the front, and answers null: this start has
  // nothing more to do.
  static std::unique_ptr<SingleInstance> claim(const StartupOptions& options);

  // Called with the files of every later start (empty: just come to the front).
  void set_open_handler(std::function<void(std::vector<std::string>)> handler);
  // Called for every later start that asks for a new note.
  void set_new_note_handler(std::function<void()> handler);

  // The bus name used for the current per-user folders.
  static std::string application_id();

 private:
  explicit SingleInstance(GObjectPtr<GApplication> app) : app_(std::move(app)) {}
  static void on_open(GApplication* app, GFile** files, gint count, gchar* hint, gpointer self);
  static void on_activate(GApplication* app, gpointer self);
  static void on_new_note(GSimpleAction* action, GVariant* parameter, gpointer self);

  GObjectPtr<GApplication> app_;
  std::function<void(std::vector<std::string>)> handler_;
  std::function<void()> new_note_handler_;
  GObjectPtr<GSimpleAction> new_note_action_;
  SignalConnection open_signal_;
  SignalConnection activate_signal_;
  SignalConnection new_note_signal_;
};

}  // namespace scrivlet::shell
