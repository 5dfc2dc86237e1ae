// The main window's saved state: size, position, maximised, visible, decorated, fullscreen.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace scrivlet {

struct WindowState {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;
};

// nullopt for anything unreadable: a missing or damaged file means "no saved state".
std::optional<WindowState> parse_window_state(std::string_view json_text);
std::string serialize_window_state(const WindowState& state);

}  // namespace scrivlet
