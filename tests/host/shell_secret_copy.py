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
TEXT_TARGETS = ["UTF8_STRING", "STRING", "TEXT", "text/plain;charset=utf-8", "text/plain"]


def main():
    text = sys.argv[1]
    hint = Gdk.Atom.intern(HINT, False)
    owner = Gtk.Invisible()
    owner.realize()
    for info, name in enumerate(TEXT_TARGETS):
        Gtk.selection_add_target(owner, Gdk.SELECTION_CLIPBOARD, Gdk.Atom.intern(name, False), info)
    Gtk.selection_add_target(owner, Gdk.SELECTION_CLIPBOARD, hint, len(TEXT_TARGETS))

    def on_get(_widget, data, info, _time):
        if info == len(TEXT_TARGETS):
            data.set(hint, 8, b"secret")
        else:
            data.set_text(text, -1)

    owner.connect("selection-get", on_get)
    owner.connect("selection-clear-event", lambda *_: Gtk.main_quit())
    if not Gtk.selection_owner_set(owner, Gdk.SELECTION_CLIPBOARD, Gdk.CURRENT_TIME):
        sys.exit("could not own the clipboard")
    print("ready", flush=True)
    Gtk.main()


main()
