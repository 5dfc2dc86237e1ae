// The web view's own context menu keeps its editing items only. Reload, Back, Forward, Stop and
// every item that opens, loads or downloads something are dropped: reloading the page would
// drop every unsaved tab without a question, and the page must never navigate.
#pragma once

#include <webkit2/webkit2.h>

namespace scrivlet::shell {

// Whether the menu item with this stock action stays in the menu.
bool context_menu_keeps(WebKitContextMenuAction action);

// Filters every context menu `view` shows; a menu left empty is not shown at all.
void keep_editing_context_menu(WebKitWebView* view);

}  // namespace scrivlet::shell
