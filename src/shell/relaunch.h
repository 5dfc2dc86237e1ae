// Starting the program again after it has ended. A restart closes the window the ordinary way
// (the page asks about unsaved work) and the new instance is started only once this process has
// let go of everything: the web view's data folder above all, whose local storage two instances
// must never share. The new instance waits for the old process to be gone before it starts.
#pragma once

#include <string>
#include <vector>

namespace scrivlet::shell {

// The installed program's path, read once at start: after an update has replaced the file,
// /proc/self/exe names the old, deleted file while this path names the new one.
const std::string& installed_program();

// `arguments`: the command line to start with, program name first.
void request_relaunch(std::vector<std::string> arguments);
void cancel_relaunch();
// Called as the process ends, after the window and the web view are gone. Answers false when a
// requested relaunch failed to start.
bool relaunch_if_requested();

// In a new instance started by a relaunch: waits (a bounded time) until the previous process has
// ended. Does nothing in an instance started any other way.
void wait_for_previous_instance();

}  // namespace scrivlet::shell
