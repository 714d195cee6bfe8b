#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""What assistive technology reads of the running monitor through AT-SPI.

accessible_tree.py main: the frame, the menu items named without their keys and each item with a
key told it as its shortcut, the plot named for what it shows and describing the newest point,
its description following the intervals.
accessible_tree.py dialog HEADING LABEL: the open dialog named by its heading, its entry field
by its label, its buttons by their text.
accessible_tree.py fleet: prints the description of the fleet window: its rows shown, worst
first, and its status line.
accessible_tree.py help TITLE WORD...: the help window named TITLE, its text read whole and
holding every WORD, while the plot behind it goes on to the next interval.
accessible_tree.py boxes: prints the text of every message box the monitors have open, one a
line (a text's own line breaks as spaces).
Each check polls for a few seconds at most; a failure prints what was found and exits 1.
"""
import os
import re
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

PLOT_NAME = "Pages swapped out and discarded per second"
FLEET_NAME = "Nodes by memory stall, worst first"
# Every menu item whose command has a key, and the key it tells: the first of its command's in
# the key table. The switches of the series follow from the catalogue, below.
SHORTCUTS = {
    "Vertical Grid": "Alt+V", "Horizontal Grid": "Alt+H", "Y Axis Maximum ...": "Alt+Y",
    "Automatic Y Maximum": "Alt+M", "Hide Frame Controls": "Alt+F", "Hide Labels": "Alt+L",
    "Thrashing Notifications": "Alt+G",
    "None": "Alt+O",
    "15 second average": "Alt+1", "30 second average": "Alt+3", "60 second average": "Alt+6",
    "About corvane": "Alt+A", "Reset": "Alt+T", "Time Interval ...": "Alt+I",
    "Save Config": "F4", "Quit without saving": "F9", "Exit": "F3", "F1=Help": "F1",
}
# The catalogue of series the monitor was built from, and the Display item of each switch in it,
# "S~wap-in Graph\tAlt+W": the item is named without its mark and tells the key after the tab.
CATALOGUE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "series",
                         "series_catalogue.h")
SWITCH_TEXT = re.compile(r'"([^"\\]+)\\tAlt\+([A-Z0-9])"')
POINT = re.compile(r"^\S+-\S+\nSwapping: [0-9,]+ pages/s, .+\nDiscarding: [0-9,]+ pages/s, .+")


def fail(text):
    print("FAIL: " + text, file=sys.stderr)
    sys.exit(1)


def series_shortcuts():
    with open(CATALOGUE, encoding="utf-8") as source:
        switches = SWITCH_TEXT.findall(source.read())
    if not switches:
        fail("no switch of a series in %s" % CATALOGUE)
    return {text.replace("~", ""): "Alt+" + key for text, key in switches}


def children(node):
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield child


def walk(node, depth=0):
    yield node
    if depth < 12:
        for child in children(node):
            yield from walk(child, depth + 1)


def poll(find, what, seconds=10):
    end = time.time() + seconds
    while True:
        found = find()
        if found is not None or time.time() > end:
            return found
        time.sleep(0.2)


def monitor():
    def find():
        desktop = Atspi.get_desktop(0)
        return next((a for a in children(desktop) if a.get_name() == "corvane"), None)

    app = poll(find, "the application")
    if app is None:
        fail("no application named corvane on the accessibility bus")
    return app


def named(app, role, name):
    return next((n for n in walk(app) if n.get_role_name() == role and n.get_name() == name), None)


def next_point(chart, first):
    """The plot's description once it has followed a later interval than first, or None."""
    return poll(lambda: chart.get_description()
                if chart.get_description() != first and POINT.match(chart.get_description())
                else None, "the next point")


def check_main(app):
    frame = named(app, "filler", "Swapping/Discarding Monitor") or named(
        app, "frame", "Swapping/Discarding Monitor")
    if frame is None:
        fail("no window named 'Swapping/Discarding Monitor'")
    items = [n for n in walk(app) if n.get_role_name() == "menu item"]
    names = [n.get_name() for n in items]
    for expected in ["Display", "Control", "Save Config", "Quit without saving", "Exit",
                     "Time Interval ...", "Swapping Graph", "Yellow"]:
        if expected not in names:
            fail("no menu item named %r among %r" % (expected, names))
    if any("\t" in n or "~" in n or "&" in n for n in names):
        fail("menu items named with their keys or marks: %r" % [n for n in names if "\t" in n])
    # The key of each item's command is told as its shortcut, whether the item shows it or not;
    # the items without a key tell none.
    told = {}
    for item in items:
        if Atspi.Action.get_n_actions(item) > 0 and Atspi.Action.get_key_binding(item, 0):
            told[item.get_name()] = Atspi.Action.get_key_binding(item, 0)
    shortcuts = dict(SHORTCUTS, **series_shortcuts())
    if told != shortcuts:
        fail("the shortcuts told are not the items' keys: %r" % {
            name: (told.get(name), shortcuts.get(name))
            for name in set(told) | set(shortcuts) if told.get(name) != shortcuts.get(name)})
    print("%d menu items tell their keys, Save Config %r, F1=Help %r" % (
        len(told), told["Save Config"], told["F1=Help"]))

    chart = named(app, "chart", PLOT_NAME)
    if chart is None:
        fail("no chart named %r" % PLOT_NAME)
    first = poll(lambda: chart.get_description() if POINT.match(chart.get_description()) else None,
                 "a point")
    if first is None:
        fail("the plot's description names no point: %r" % chart.get_description())
    print("plot: %r" % first)
    later = next_point(chart, first)
    if later is None:
        fail("the description did not follow the next interval: %r" % chart.get_description())
    print("plot, an interval later: %r" % later)


def check_dialog(app, heading, label):
    dialog = poll(lambda: named(app, "dialog", heading), "the dialog")
    if dialog is None:
        fail("no dialog named %r: %r" % (heading, [
            (n.get_role_name(), n.get_name()) for n in walk(app) if n.get_role_name() == "dialog"]))
    found = [(n.get_role_name(), n.get_name()) for n in walk(dialog)]
    for role, name in [("text", label), ("push button", "OK"), ("push button", "Cancel")]:
        if (role, name) not in found:
            fail("no %s named %r in the dialog: %r" % (role, name, found))
    print("dialog %r: field %r, buttons OK and Cancel" % (heading, label))


def check_help(app, title, words):
    window = poll(lambda: named(app, "dialog", title) or named(app, "frame", title), "the help")
    if window is None:
        fail("no window named %r: %r" % (title, [
            (n.get_role_name(), n.get_name()) for n in children(app)]))
    # Qt tells a read-only browser's text as a label's; the help's is the longest text there.
    texts = [Atspi.Text.get_text(n, 0, Atspi.Text.get_character_count(n))
             for n in walk(window) if "Text" in n.get_interfaces()]
    text = max(texts, key=len, default="")
    if not text:
        fail("the help window %r holds no text: %r" % (title, [
            (n.get_role_name(), n.get_name()) for n in walk(window)]))
    missing = [word for word in words if word not in text]
    if missing:
        fail("the help's text lacks %r:\n%s" % (missing, text))
    print("help %r: %d characters, %r ... %r" % (
        title, len(text), text.splitlines()[0], text.strip().splitlines()[-1]))
    # The monitor goes on measuring behind it.
    chart = named(app, "chart", PLOT_NAME)
    if chart is None:
        fail("no chart named %r" % PLOT_NAME)
    first = chart.get_description()
    later = next_point(chart, first)
    if later is None:
        fail("the plot did not follow the next interval with the help open: %r" % first)
    print("plot behind the help, an interval later: %r" % later)


def print_boxes():
    desktop = Atspi.get_desktop(0)
    for app in children(desktop):
        if app.get_name() != "corvane":
            continue
        for box in walk(app):
            if box.get_role_name() != "alert" or box.get_name() != "List Message Box":
                continue
            for node in walk(box):
                if node.get_role_name() == "label" and node.get_name():
                    print(" ".join(node.get_name().split()))


def print_fleet():
    for app in children(Atspi.get_desktop(0)):
        if app.get_name() != "corvane":
            continue
        for node in walk(app):
            if node.get_name() == FLEET_NAME:
                print(node.get_description() or "")
                return
    fail("no window named %r" % FLEET_NAME)


def main():
    if sys.argv[1] == "boxes":
        print_boxes()
        return
    if sys.argv[1] == "fleet":
        print_fleet()
        return
    app = monitor()
    if sys.argv[1] == "main":
        check_main(app)
    elif sys.argv[1] == "help":
        check_help(app, sys.argv[2], sys.argv[3:])
    else:
        check_dialog(app, sys.argv[2], sys.argv[3])


main()
