#!/usr/bin/python3
"""Reads a dialog of the host through the accessibility bus, as a screen reader would.

shell_a11y.py dialog TEXT [TIMEOUT]
    Finds the window that shows TEXT (a message dialog's message) or is named TEXT (a file
    chooser's title) and prints JSON:
    {"buttons": [{"name", "x", "y"}], "labels": [...]} with each button's centre on the screen.
    Exits 1 when no such window appears within TIMEOUT seconds (default 10).

shell_a11y.py save TITLE PATH [TIMEOUT]
    Answers the file chooser titled TITLE in save mode: puts PATH into its name box and
    activates the box (the chooser's default button), as a person typing the name and pressing
    Enter would, but without depending on which widget has the keyboard at that moment.
    Exits 1 when no such chooser with a name box appears within TIMEOUT seconds (default 60).
"""
import json
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    try:
        count = node.get_child_count()
    except Exception:
        return
    for i in range(count):
        try:
            child = node.get_child_at_index(i)
        except Exception:
            continue
        yield from walk(child, depth + 1)


def role(node):
    try:
        return node.get_role_name()
    except Exception:
        return ""


def name(node):
    try:
        return node.get_name() or ""
    except Exception:
        return ""


def find_dialog(text):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None:
            continue
        for j in range(app.get_child_count()):
            top = app.get_child_at_index(j)
            if role(top) not in ("alert", "dialog", "frame", "file chooser"):
                continue
            nodes = list(walk(top))
            labels = [name(n) for n in nodes if role(n) == "label"]
            if text in labels or name(top) == text:
                return top, nodes, labels
    return None


def describe(nodes, labels):
    buttons = []
    for n in nodes:
        if role(n) != "push button":
            continue
        ext = n.get_component_iface().get_extents(Atspi.CoordType.SCREEN)
        buttons.append({"name": name(n), "x": ext.x + ext.width // 2, "y": ext.y + ext.height // 2})
    return {"buttons": buttons, "labels": [l for l in labels if l]}


def name_box(nodes):
    """The chooser's editable text box (its name box in save mode), or None."""
    for n in nodes:
        if role(n) != "text":
            continue
        try:
            if n.get_state_set().contains(Atspi.StateType.EDITABLE) and n.get_editable_text_iface():
                return n
        except Exception:
            continue
    return None


def activate(node):
    action = node.get_action_iface()
    for i in range(action.get_n_actions()):
        if action.get_action_name(i) == "activate":
            return action.do_action(i)
    return False


def save(title, target, timeout):
    end = time.time() + timeout
    while time.time() < end:
        found = find_dialog(title)
        box = name_box(found[1]) if found else None
        if box is not None:
            box.get_editable_text_iface().set_text_contents(target)
            text = box.get_text_iface()
            if text.get_text(0, -1) == target and activate(box):
                return 0
        time.sleep(0.2)
    return 1


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == "save":
        timeout = float(sys.argv[4]) if len(sys.argv) > 4 else 60.0
        return save(sys.argv[2], sys.argv[3], timeout)
    if len(sys.argv) < 3 or sys.argv[1] != "dialog":
        print(__doc__, file=sys.stderr)
        return 2
    text = sys.argv[2]
    timeout = float(sys.argv[3]) if len(sys.argv) > 3 else 10.0
    end = time.time() + timeout
    while time.time() < end:
        found = find_dialog(text)
        if found:
            _, nodes, labels = found
            print(json.dumps(describe(nodes, labels), ensure_ascii=False))
            return 0
        time.sleep(0.2)
    return 1


if __name__ == "__main__":
    sys.exit(main())
