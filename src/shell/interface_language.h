// GTK's own strings (the file chooser's labels and columns, standard buttons) in the interface's
// language, Chinese, whatever the system's language is. Message catalogues choose their language
// per process, not per domain, through LANGUAGE; programs that the shell starts (the desktop's
// opener, a restarted program) get the user's own setting back.
#pragma once

#include <gio/gio.h>

#include <memory>

namespace scrivlet::shell {

struct GStrvFree {
  void operator()(gchar** v) const { g_strfreev(v); }
};
using GStrvPtr = std::unique_ptr<gchar*, GStrvFree>;

// The interface's language for the catalogues. Call once, before GTK is initialised: it also
// takes over GTK's locale set-up, so that a "C" message locale (which ignores LANGUAGE) becomes
// the equivalent UTF-8 one.
void use_interface_language();

// Gives a launch context the user's own LANGUAGE (or none, when the user had none).
void give_user_language(GAppLaunchContext* context);

// The environment for a program started by the shell, with the user's own LANGUAGE.
GStrvPtr user_environment();

}  // namespace scrivlet::shell
