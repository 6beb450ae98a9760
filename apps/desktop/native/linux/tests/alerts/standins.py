#!/usr/bin/python3
"""Stand-ins for the desktop services the Linux layer talks to, on the session bus:

- org.freedesktop.Notifications: records every Notify call; per Configure(mode, markup) it
  answers with an id ("ok"), fails with a named error ("fail"), withholds its reply ("silent")
  or answers with the wrong signature ("badsig"); GetCapabilities lists "body-markup" when
  markup is on; GetServerInformation answers unless mode is "silent".
- org.kde.StatusNotifierWatcher: takes registrations and says a host is there.
- a listener of com.canonical.Unity.LauncherEntry Update signals.

Control: org.tamsel.Test at /test: Configure(s mode, b markup), Calls() -> s (JSON list of
what was received, oldest first), Items() -> as (registered status notifier items).
Prints "ready" once every name is owned.
"""
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
calls = []
state = {"mode": "ok", "markup": False, "next_id": 1}
withheld = []  # reply callbacks never called ("silent")


def plain(value):
    """dbus-python values as JSON-friendly ones."""
    if isinstance(value, (dbus.Dictionary, dict)):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (dbus.Array, list, tuple, dbus.Struct)):
        return [plain(v) for v in value]
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.Int16, dbus.Int32, dbus.Int64, dbus.UInt16, dbus.UInt32, dbus.UInt64, dbus.Byte)):
        return int(value)
    if isinstance(value, (dbus.String, dbus.ObjectPath, dbus.Signature)):
        return str(value)
    return value


class Notifications(dbus.service.Object):
    IFACE = "org.freedesktop.Notifications"

    @dbus.service.method(IFACE, in_signature="", out_signature="as")
    def GetCapabilities(self):
        calls.append({"call": "GetCapabilities"})
        return ["body", "body-markup"] if state["markup"] else ["body"]

    @dbus.service.method(IFACE, in_signature="", out_signature="ssss",
                         async_callbacks=("reply", "error"))
    def GetServerInformation(self, reply, error):
        calls.append({"call": "GetServerInformation"})
        if state["mode"] == "silent":
            withheld.append(reply)
            return
        reply("stand-in", "tamsel", "1.0", "1.2")

    @dbus.service.method(IFACE, in_signature="susssasa{sv}i", out_signature="u",
                         async_callbacks=("reply", "error"))
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, expire,
               reply, error):
        calls.append({"call": "Notify", "app_name": str(app_name), "replaces_id": int(replaces_id),
                      "app_icon": str(app_icon), "summary": str(summary), "body": str(body),
                      "actions": plain(actions), "hints": plain(hints), "expire": int(expire)})
        mode = state["mode"]
        if mode == "fail":
            error(dbus.exceptions.DBusException("refused by the stand-in",
                                                name="org.freedesktop.DBus.Error.AccessDenied"))
        elif mode == "silent":
            withheld.append(reply)
        elif mode == "badsig":
            # Answer "s" where "u" is due, bypassing the declared signature.
            msg = dbus.lowlevel.MethodReturnMessage(self._last_message)
            msg.append("not an id", signature="s")
            bus.send_message(msg)
        else:
            state["next_id"] += 1
            reply(dbus.UInt32(state["next_id"]))

    def _message_cb(self, connection, message):
        # Keep the message so "badsig" can answer it by hand.
        self._last_message = message
        return super()._message_cb(connection, message)


class Watcher(dbus.service.Object):
    IFACE = "org.kde.StatusNotifierWatcher"
    # Clients read the properties through an introspected proxy, so they must be listed.
    XML = """<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
  </interface>
  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
    <method name="GetAll"><arg type="s" direction="in"/><arg type="a{sv}" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect"><arg type="s" direction="out"/></method>
  </interface>
</node>"""

    @dbus.service.method(dbus.INTROSPECTABLE_IFACE, in_signature="", out_signature="s",
                         path_keyword="object_path", connection_keyword="connection")
    def Introspect(self, object_path, connection):
        return self.XML

    def __init__(self, *args):
        super().__init__(*args)
        self.items = []

    @dbus.service.method(IFACE, in_signature="s", out_signature="", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        # An item gives its bus name or its object path (then the sender's name counts).
        name = service if not service.startswith("/") else sender
        path = service if service.startswith("/") else "/StatusNotifierItem"
        self.items.append(f"{name}{path}")
        calls.append({"call": "RegisterStatusNotifierItem", "service": str(service)})

    @dbus.service.method(IFACE, in_signature="s", out_signature="")
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, iface, prop):
        return self.GetAll(iface)[prop]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, iface):
        return {"RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s"),
                "IsStatusNotifierHostRegistered": True, "ProtocolVersion": dbus.Int32(0)}


class Control(dbus.service.Object):
    IFACE = "org.tamsel.Test"

    def __init__(self, watcher, *args):
        super().__init__(*args)
        self.watcher = watcher

    @dbus.service.method(IFACE, in_signature="sb", out_signature="")
    def Configure(self, mode, markup):
        state["mode"] = str(mode)
        state["markup"] = bool(markup)
        calls.clear()

    @dbus.service.method(IFACE, in_signature="", out_signature="s")
    def Calls(self):
        return json.dumps(calls, ensure_ascii=False)

    @dbus.service.method(IFACE, in_signature="", out_signature="as")
    def Items(self):
        return self.watcher.items


def on_launcher_update(app_uri, properties):
    calls.append({"call": "LauncherEntry.Update", "app_uri": str(app_uri), "properties": plain(properties)})


def main():
    notifications = dbus.service.BusName("org.freedesktop.Notifications", bus)
    watcher_name = dbus.service.BusName("org.kde.StatusNotifierWatcher", bus)
    control_name = dbus.service.BusName("org.tamsel.Test", bus)
    Notifications(notifications, "/org/freedesktop/Notifications")
    watcher = Watcher(watcher_name, "/StatusNotifierWatcher")
    Control(watcher, control_name, "/test")
    bus.add_signal_receiver(on_launcher_update, signal_name="Update",
                            dbus_interface="com.canonical.Unity.LauncherEntry")
    print("ready", flush=True)
    GLib.MainLoop().run()


if __name__ == "__main__":
    sys.exit(main())
