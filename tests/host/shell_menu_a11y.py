#!/usr/bin/python3
"""Lists the items of the popup menus on screen, read through the accessibility bus.

shell_menu_a11y.py menu [TIMEOUT]
    Waits up to TIMEOUT seconds (default 3) for a showing menu and prints the names of its
    items as a JSON array; prints [] when no menu shows in that time.
"""
import json
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

ITEM_ROLES = ("menu item", "check menu item", "radio menu item", "menu")


def showing(node):
    try:
        return node.get_state_set().contains(Atspi.StateType.SHOWING)
    except Exception:
        return False


def walk(node, depth=0):
    if node is None or depth > 30:
        return
    yield node
    try:
        # The page's own elements (its select boxes' options read as menu items) are no menu.
        if node.get_role_name() == "document web":
            return
        count = node.get_child_count()
    except Exception:
        return
    for i in range(count):
        try:
            yield from walk(node.get_child_at_index(i), depth + 1)
        except Exception:
            continue


def menu_items():
    desktop = Atspi.get_desktop(0)
    names = []
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None:
            continue
        for j in range(app.get_child_count()):
            top = app.get_child_at_index(j)
            if top is None or not showing(top):
                continue
            for n in walk(top):
                try:
                    role = n.get_role_name()
                except Exception:
                    continue
                # A submenu (Input Methods, ...) shows as a named "menu" inside the popup.
                if role in ITEM_ROLES and showing(n):
                    name = n.get_name() or ""
                    if name:
                        names.append(name)
    return names


def main():
    timeout = float(sys.argv[2]) if len(sys.argv) > 2 else 3.0
    end = time.time() + timeout
    while True:
        names = menu_items()
        if names or time.time() > end:
            print(json.dumps(names, ensure_ascii=False))
            return 0
        time.sleep(0.2)


if __name__ == "__main__":
    sys.exit(main())
