/*
 * Cuts the web view's context menu down to editing actions each time it is about to open. The
 * signal handler runs filter_menu, which asks context_menu_keeps about each item and then tidies
 * the separators left behind; a menu that ends up empty is suppressed.
 */
#include "shell/context_menu.h"

#include <vector>

namespace scrivlet::shell {
namespace {

bool is_separator(WebKitContextMenuItem* item) {
  return webkit_context_menu_item_is_separator(item) != FALSE;
}

// Drops the items that don't stay, then separators at either end and doubled ones.
void filter_menu(WebKitContextMenu* menu) {
  // Items are collected first and removed after the walk, since removing one while walking would
  // change the list under the loop.
  std::vector<WebKitContextMenuItem*> drop;
  for (GList* l = webkit_context_menu_get_items(menu); l != nullptr; l = l->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
    // Separators pass here whatever their action, because the second walk judges them by their
    // neighbours.
    if (!is_separator(item) &&
        !context_menu_keeps(webkit_context_menu_item_get_stock_action(item))) {
      drop.push_back(item);
    }
  }
  for (WebKitContextMenuItem* item : drop) webkit_context_menu_remove(menu, item);

  // Emptied for reuse, or the second removal would name items that are already gone.
  drop.clear();
  WebKitContextMenuItem* previous = nullptr;
  for (GList* l = webkit_context_menu_get_items(menu); l != nullptr; l = l->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
    const bool separator = is_separator(item);
    // previous is the last item kept, not the last one seen, so in Cut, separator, separator,
    // Paste the second separator is measured against the first and dropped.
    if (separator && (previous == nullptr || is_separator(previous) || l->next == nullptr)) {
      drop.push_back(item);
    } else {
      previous = item;
    }
  }
  for (WebKitContextMenuItem* item : drop) webkit_context_menu_remove(menu, item);
  // A separator can be left last when the items after it were all dropped.
  GList* items = webkit_context_menu_get_items(menu);
  // For example, in Copy, separator, separator the walk keeps the first separator, as another item
  // follows it, and drops the second, leaving the first at the end. One removal is enough, because
  // the walk never keeps two separators in a row. An empty list gives null here.
  GList* last = g_list_last(items);
  if (last != nullptr && is_separator(WEBKIT_CONTEXT_MENU_ITEM(last->data))) {
    webkit_context_menu_remove(menu, WEBKIT_CONTEXT_MENU_ITEM(last->data));
  }
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                         gpointer) {
  filter_menu(menu);
  return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;  // TRUE: nothing is shown
}

}  // namespace

// A list of what stays, so an action not named here, including one a later WebKit adds, is removed
// by default.
bool context_menu_keeps(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
    case WEBKIT_CONTEXT_MENU_ACTION_FONT_MENU:
    case WEBKIT_CONTEXT_MENU_ACTION_BOLD:
    case WEBKIT_CONTEXT_MENU_ACTION_ITALIC:
    case WEBKIT_CONTEXT_MENU_ACTION_UNDERLINE:
    case WEBKIT_CONTEXT_MENU_ACTION_OUTLINE:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD:
      return true;
    default:
      return false;  // navigation, loading, downloads, new windows, media, the inspector
  }
}

void keep_editing_context_menu(WebKitWebView* view) {
  // Lives as long as the view: never disconnected.
  g_signal_connect(view, "context-menu", G_CALLBACK(&on_context_menu), nullptr);
}

}  // namespace scrivlet::shell
