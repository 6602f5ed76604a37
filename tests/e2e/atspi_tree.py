#!/usr/bin/env python3
"""Prints, as JSON, every focusable and showing object of one application's
accessible tree: its role, name and attributes. The application is found by
its process id (argv[1]); the test runs this on its own session bus, whose
accessibility bus it started itself."""
import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

MAX_NODES = 20000


def states_of(node):
    state_set = node.get_state_set()
    return {
        "focusable": state_set.contains(Atspi.StateType.FOCUSABLE),
        "showing": state_set.contains(Atspi.StateType.SHOWING),
        "visible": state_set.contains(Atspi.StateType.VISIBLE),
    }


def attributes_of(node):
    try:
        return dict(node.get_attributes() or {})
    except Exception:  # some objects answer no attributes at all
        return {}


def walk(root):
    found = []
    stack = [root]
    seen = 0
    while stack and seen < MAX_NODES:
        node = stack.pop()
        seen += 1
        try:
            state = states_of(node)
            if state["focusable"] and state["showing"] and state["visible"]:
                found.append(
                    {
                        "role": node.get_role_name() or "",
                        "name": (node.get_name() or "").strip(),
                        "attributes": attributes_of(node),
                    }
                )
            count = node.get_child_count()
        except Exception:
            continue  # gone while we looked
        for i in reversed(range(count)):
            child = node.get_child_at_index(i)
            if child is not None:
                stack.append(child)
    return found


def main():
    pids = {int(p) for p in sys.argv[1:]}
    desktop = Atspi.get_desktop(0)
    apps = []
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None:
            continue
        try:
            pid = app.get_process_id()
        except Exception:
            continue
        apps.append({"pid": pid, "name": app.get_name() or ""})
        if pid in pids:
            print(json.dumps({"apps": apps, "focusable": walk(app)}))
            return
    print(json.dumps({"apps": apps, "focusable": None}))


main()
