#!/usr/bin/python3
"""What a screen reader gets from the program: reads the accessibility bus (AT-SPI 2) with pyatspi,
the bindings Orca uses (started by lib/atspi.mjs; never installed).

    DBUS_SESSION_BUS_ADDRESS=<private bus> atspi_probe.py

Asks the AT-SPI bus launcher on that bus for the accessibility bus, then prints
one JSON line per message on standard output:

    {"kind": "ready", "bus": "<accessibility bus address>"}
    {"kind": "event", "seq": n, "type": "object:state-changed:focused", "detail1": 1,
     "source": {object}, "child": {object}}          child: for children-changed only
    {"kind": "reply", "id": n, ...}                   the answer to one request

An object is {"role", "name", "description", "text", "states", "attributes", "toolkit"}; "text" is
the object's own text (a notice's words), "toolkit" tells WebKit's web process (the page) from GTK's
side of the window. Requests come as JSON lines on standard input:

    {"id": n, "op": "wake"}             walks the program's tree, so WebKit builds its accessibility
                                        objects and sends their events; replies {"document": bool}
    {"id": n, "op": "find", "name": t}  every object of the page named t: replies {"found": [objects]}
    {"id": n, "op": "find", "role": r}  every object of the page with role r
    {"id": n, "op": "text", "after": t} the text of the object that follows the one named t in the
                                        page's order: replies {"text": ...}
"""
import json
import os
import sys
import time

from gi.repository import Gio, GLib

EVENTS = [
    "object:children-changed",
    "object:state-changed",
    "object:property-change:accessible-name",
    "object:property-change:accessible-description",
    "object:text-changed",
    "object:announcement",
    "focus:",
]

# The states a check reads; the rest would only make every line longer.
STATES = ["focused", "focusable", "pressed", "checked", "expandable", "expanded", "collapsed", "showing", "visible", "modal"]


def accessibility_bus():
    """The address from the bus launcher, once it serves; it is never started from here."""
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    deadline = time.monotonic() + 60
    while True:
        try:
            reply = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                      GLib.VariantType.new("(s)"), Gio.DBusCallFlags.NO_AUTO_START, 10000, None)
            return reply.unpack()[0]
        except GLib.Error:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.05)


# The launcher's bus, not whatever the machine's desktop has: the probe and the program meet there.
os.environ["AT_SPI_BUS_ADDRESS"] = accessibility_bus()

import pyatspi  # noqa: E402  (reads the address above when it starts)


def send(message):
    sys.stdout.write(json.dumps(message, ensure_ascii=False) + "\n")
    sys.stdout.flush()


def safe(read, fallback):
    try:
        return read()
    except Exception:  # an object that went away while it was read
        return fallback


def own_text(obj):
    def read():
        text = obj.queryText()
        return text.getText(0, text.characterCount)
    # Child objects stand in a parent's text as U+FFFC; only the object's own words count.
    return safe(read, "").replace("\ufffc", "").strip()


def describe(obj):
    if obj is None:
        return None
    states = safe(lambda: obj.getState(), None)
    return {
        "role": safe(obj.getRoleName, ""),
        "name": safe(lambda: obj.name, ""),
        "description": safe(lambda: obj.description, ""),
        "text": own_text(obj),
        "states": [s for s in STATES if states is not None and states.contains(getattr(pyatspi, "STATE_" + s.upper()))],
        "attributes": safe(lambda: dict(a.split(":", 1) for a in obj.getAttributes() if ":" in a), {}),
        "toolkit": safe(lambda: obj.getApplication().toolkitName, ""),
    }


seq = 0


def on_event(event):
    global seq
    seq += 1
    message = {"kind": "event", "seq": seq, "type": event.type, "detail1": event.detail1,
               "source": describe(event.source)}
    if event.type.startswith("object:children-changed") and isinstance(event.any_data, pyatspi.Accessible):
        message["child"] = describe(event.any_data)
    elif isinstance(event.any_data, str):
        message["data"] = event.any_data
    send(message)


def children(obj):
    return [c for c in safe(lambda: list(obj), []) if c is not None]


def documents():
    """The page's documents: WebKit's "document web" objects under the program's windows."""
    found = []

    def walk(obj, depth):
        if safe(obj.getRoleName, "") == "document web":
            found.append(obj)
            return
        if depth < 8:
            for child in children(obj):
                walk(child, depth + 1)

    for app in children(pyatspi.Registry.getDesktop(0)):
        walk(app, 0)
    return found


def page_objects():
    """Every object of the page, in the page's order."""
    out = []

    def walk(obj, depth):
        out.append(obj)
        if depth < 60:
            for child in children(obj):
                walk(child, depth + 1)

    for document in documents():
        walk(document, 0)
    return out


def answer(request):
    op = request.get("op")
    if op == "wake":
        found = documents()
        # Touching every object makes WebKit create it, and report it from then on.
        for document in found:
            page_objects()
        return {"document": len(found) > 0}
    if op == "find":
        matches = []
        for obj in page_objects():
            if "name" in request and safe(lambda: obj.name, None) != request["name"]:
                continue
            if "role" in request and safe(obj.getRoleName, None) != request["role"]:
                continue
            matches.append(describe(obj))
        return {"found": matches}
    if op == "text":
        objects = page_objects()
        for index, obj in enumerate(objects):
            if safe(lambda: obj.name, None) == request["after"]:
                for later in objects[index + 1:]:
                    text = own_text(later)
                    if text:
                        return {"text": text}
        return {"text": None}
    return {"error": "unknown op %r" % op}


def on_input(channel, condition):
    line = channel.readline()
    if not line:
        pyatspi.Registry.stop()
        return False
    request = json.loads(line)
    try:
        reply = answer(request)
    except Exception as error:  # reported to the check, which fails with it
        reply = {"error": repr(error)}
    send({"kind": "reply", "id": request.get("id"), **reply})
    return True


for name in EVENTS:
    pyatspi.Registry.registerEventListener(on_event, name)
GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT, GLib.IOCondition.IN | GLib.IOCondition.HUP, on_input)
send({"kind": "ready", "bus": os.environ["AT_SPI_BUS_ADDRESS"]})
pyatspi.Registry.start()
