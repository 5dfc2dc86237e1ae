// What the program configures about itself: names, version, window geometry, folders.
#pragma once

#include <string_view>

namespace scrivlet::app_config {

inline constexpr std::string_view kProductName = "Scrivlet";
inline constexpr std::string_view kVersion = "1.0.3-0.3";
// Names the per-user folders of the window state and of the web view's data.
inline constexpr std::string_view kAppIdentifier = "app.scrivlet.editor";
inline constexpr std::string_view kMainWindowLabel = "main";
inline constexpr std::string_view kMainWindowTitle = "松窗手账";
inline constexpr int kInnerWidth = 1200;
inline constexpr int kInnerHeight = 800;
inline constexpr int kMinInnerWidth = 820;
inline constexpr int kMinInnerHeight = 520;
inline constexpr std::string_view kWindowStateFileName = ".window-state.json";

}  // namespace scrivlet::app_config
