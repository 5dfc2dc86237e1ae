#include "shell/permissions.h"

#include <array>

namespace scrivlet::shell {

// The page's capability: exactly these shell operations. Host commands need no grant.
std::span<const std::string_view> granted_operations() {
  static constexpr std::array kGranted = std::to_array<std::string_view>({
      // Application information.
      "app.name",
      "app.version",
      "app.identifier",
      // Events: the page listens for close requests; file drops are always delivered.
      "event.listen",
      "event.unlisten",
      // Window: every read.
      "window.title",
      "window.scale_factor",
      "window.inner_size",
      "window.outer_size",
      "window.inner_position",
      "window.outer_position",
      "window.is_maximized",
      "window.is_minimized",
      "window.is_fullscreen",
      "window.is_focused",
      "window.is_decorated",
      "window.is_resizable",
      "window.is_visible",
      // Window: these changes only (not hide, show, fullscreen, always on top).
      "window.close",
      "window.destroy",
      "window.minimize",
      "window.maximize",
      "window.unmaximize",
      "window.toggle_maximize",
      "window.set_decorations",
      "window.set_title",
      "window.start_dragging",
      // The page's answer to a close request it listens for.
      "window.answer_close_request",
      // Clipboard text, and images for pasting into a note.
      "clipboard.read_text",
      "clipboard.read",
      "clipboard.read_image",
      "clipboard.write_text",
      // Dialogs: the message dialog also asks questions; the prompt asks for a line of text.
      "dialog.message",
      "dialog.prompt",
      "dialog.open",
      "dialog.save",
      // Opener: open_url itself admits only http:, https:, mailto: and tel:.
      "opener.open_url",
      "opener.open_path",
      "opener.reveal_item_in_dir",
      // The desktop's recent-files list: notes opened or saved.
      "recent.add",
      // Fonts: the installed families.
      "fonts.families",
      // Printing the page.
      "webview.print",
      // Process.
      "process.restart",
      // Changes on disk to the open notes and folders.
      "watch.set",
      // Updater (registered by the update check).
      "updater.check",
      "updater.info",
      "updater.download",
      "updater.install",
      "updater.download_and_install",
  });
  return kGranted;
}

}  // namespace scrivlet::shell
