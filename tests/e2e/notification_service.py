#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""A desktop notification service of the test's own: owns org.freedesktop.Notifications on the
session bus DBUS_SESSION_BUS_ADDRESS names and writes each Notify call it answers to FILE, one
JSON object a line (app name, summary, body); with --silent it answers no Notify call and writes
nothing, as a service that hangs. It touches READY once it owns the name, and runs until it is
ended."""
import json
import pathlib
import sys

from gi.repository import Gio, GLib

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
INTERFACE = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
  </interface>
</node>
"""

record, ready = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
silent = "--silent" in sys.argv[3:]
sent = 0
# The calls a silent service holds unanswered.
held = []


def call(connection, sender, path, interface, method, parameters, invocation):
    global sent
    if method == "Notify" and silent:
        held.append(invocation)
    elif method == "Notify":
        app, _, _, summary, body = parameters.unpack()[:5]
        sent += 1
        with record.open("a") as out:
            out.write(json.dumps({"app": app, "summary": summary, "body": body}) + "\n")
        invocation.return_value(GLib.Variant("(u)", (sent,)))
    elif method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["body"],)))
    elif method == "GetServerInformation":
        invocation.return_value(GLib.Variant("(ssss)", ("test", "corvane", "1", "1.2")))
    else:
        invocation.return_value(None)


def acquired(connection, name):
    ready.touch()


def bus_acquired(connection, name):
    info = Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0]
    connection.register_object(PATH, info, call, None, None)


loop = GLib.MainLoop()
Gio.bus_own_name(Gio.BusType.SESSION, NAME, Gio.BusNameOwnerFlags.NONE, bus_acquired, acquired,
                 lambda connection, name: loop.quit())
loop.run()
