#!/usr/bin/python3
"""A file manager's drag, imitated: a small window whose label can be dragged, offering
the files named on the command line as text/uri-list. Quits when the drag ends."""
import pathlib
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

uris = [pathlib.Path(path).resolve().as_uri() for path in sys.argv[1:]]

window = Gtk.Window(title="Kalvoren test drag source")
window.set_default_size(200, 120)
window.move(0, 0)
box = Gtk.EventBox()
box.add(Gtk.Label(label="drag these files"))
window.add(box)

box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
box.drag_source_add_uri_targets()
box.connect("drag-data-get", lambda widget, context, data, info, time: data.set_uris(uris))
box.connect("drag-end", lambda *arguments: Gtk.main_quit())
window.connect("destroy", Gtk.main_quit)

window.show_all()
Gtk.main()
