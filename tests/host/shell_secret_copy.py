#!/usr/bin/python3
"""Another program's secret copy, the way a password manager makes it: owns the clipboard with
TEXT and the target x-kde-passwordManagerHint holding "secret". Prints "ready" once it owns the
clipboard and exits when another program takes it over.

shell_secret_copy.py TEXT
"""
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

HINT = "x-kde-passwordManagerHint"
TEXT_INFO, HINT_INFO = 1, 2


def main():
    text = sys.argv[1]
    clipboard = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)
    targets = Gtk.TargetList.new([])
    targets.add_text_targets(TEXT_INFO)
    targets.add(Gdk.Atom.intern(HINT, False), 0, HINT_INFO)
    entries = Gtk.target_table_new_from_list(targets)

    def on_get(_clipboard, data, info, _user):
        if info == HINT_INFO:
            data.set(Gdk.Atom.intern(HINT, False), 8, b"secret")
        else:
            data.set_text(text, -1)

    def on_clear(_clipboard, _user):
        Gtk.main_quit()

    if not clipboard.set_with_data(entries, on_get, on_clear, None):
        sys.exit("could not own the clipboard")
    print("ready", flush=True)
    Gtk.main()


main()
