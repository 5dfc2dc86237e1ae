/*
 * Converts the window's saved geometry and flags to and from JSON text, treating position and size
 * as required and the flags as optional when reading.
 */
#include "core/app/window_state.h"

#include "core/channel/json.h"

namespace scrivlet {

std::optional<WindowState> parse_window_state(std::string_view json_text) {
  // With exceptions off, malformed text yields a discarded value, which is not an object and so
  // ends in nullopt.
  Json j = Json::parse(json_text, nullptr, /*allow_exceptions=*/false);
  if (!j.is_object()) return std::nullopt;
  // Values may sit under "main", as serialize_window_state writes them, or directly at the top
  // level.
  const Json* main = j.contains("main") ? &j["main"] : &j;
  if (!main->is_object()) return std::nullopt;
  WindowState s;
  auto get_int = [&](const char* key, int& out) {
    auto it = main->find(key);
    if (it == main->end() || !it->is_number_integer()) return false;
    out = it->get<int>();
    return true;
  };
  // An absent or non-boolean flag keeps its default, so visible and decorated stay true.
  auto get_bool = [&](const char* key, bool& out) {
    auto it = main->find(key);
    if (it != main->end() && it->is_boolean()) out = it->get<bool>();
  };
  if (!get_int("x", s.x) || !get_int("y", s.y) || !get_int("width", s.width) ||
      !get_int("height", s.height) || s.width <= 0 || s.height <= 0) {
    return std::nullopt;
  }
  get_bool("maximized", s.maximized);
  get_bool("visible", s.visible);
  get_bool("decorated", s.decorated);
  get_bool("fullscreen", s.fullscreen);
  return s;
}

std::string serialize_window_state(const WindowState& s) {
  Json main = Json::object();
  main["width"] = s.width;
  main["height"] = s.height;
  main["x"] = s.x;
  main["y"] = s.y;
  main["maximized"] = s.maximized;
  main["visible"] = s.visible;
  main["decorated"] = s.decorated;
  main["fullscreen"] = s.fullscreen;
  Json j = Json::object();
  j["main"] = main;
  return j.dump(2) + "\n";
}

}  // namespace scrivlet
