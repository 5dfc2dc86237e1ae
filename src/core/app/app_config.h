// What the program configures about itself: names, version, window geometry, folders.
#pragma once

#include <string_view>

namespace scrivlet::app_config {

inline constexpr std::string_view kProductName = "Scrivlet";
inline constexpr std::string_view kVersion = "1.0.3-0.3";
// The version as users see it everywhere (the About row, --version, the Debian package): the
// five-number form of kVersion, every "-" a ".".
inline constexpr std::string_view kDisplayVersion = "1.0.3.0.3";
// Names the per-user folders of the window state and of the web view's data.
inline constexpr std::string_view kAppIdentifier = "app.scrivlet.editor";
inline constexpr std::string_view kMainWindowLabel = "main";
inline constexpr std::string_view kMainWindowTitle = "松窗手账";
inline constexpr int kInnerWidth = 1200;
inline constexpr int kInnerHeight = 800;
inline constexpr int kMinInnerWidth = 820;
inline constexpr int kMinInnerHeight = 520;
inline constexpr std::string_view kWindowStateFileName = ".window-state.json";

// The key that update packages must be signed with: a minisign public key file as one base64
// block. A release build passes its own with -DSCRIVLET_UPDATE_PUBLIC_KEY=...; only the public
// half ever lives here.
// Without it the build carries the development key, whose secret half is no release's: such a
// build says so and installs no updates (a key given through the environment still counts).
#ifdef SCRIVLET_UPDATE_PUBLIC_KEY
inline constexpr bool kReleaseKeyBuilt = true;
#else
inline constexpr bool kReleaseKeyBuilt = false;
#define SCRIVLET_UPDATE_PUBLIC_KEY                                                               \
  "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgRERGODMwNTJCREQwQ0M4RApSV1NOek5DOVVqRDQz" \
  "VVdmMjJyRmFpZTVva25VUmpHMXdBWldYQnFqTWtubmdoenF5T0hROU90cgo="
#endif
inline constexpr std::string_view kUpdatePublicKey = SCRIVLET_UPDATE_PUBLIC_KEY;

}  // namespace scrivlet::app_config
