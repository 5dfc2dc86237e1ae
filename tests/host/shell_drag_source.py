#!/usr/bin/python3
"""Another program's file drag: a small window titled TITLE that, when dragged from, offers the
given files as a text/uri-list, the way a file manager does.

shell_drag_source.py TITLE PATH...
"""
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402


def main():
    title, paths = sys.argv[1], sys.argv[2:]
    uris = [GLib.filename_to_uri(p, None) for p in paths]
    window = Gtk.Window(title=title)
    window.set_default_size(160, 160)
    window.move(20, 20)
    area = Gtk.EventBox()
    area.add(Gtk.Label(label="drag me"))
    window.add(area)
    area.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
    area.drag_source_add_uri_targets()

    def on_get(_widget, _context, data, _info, _time):
        data.set_uris(uris)

    area.connect("drag-data-get", on_get)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
