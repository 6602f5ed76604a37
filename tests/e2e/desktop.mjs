// The desktop around Tickwell in the end-to-end sandbox: a StatusNotifierWatcher
// and a tray host on the private session bus (dbus-next), and another X client
// (x11_test_client, built beside the executable) that grabs keys and closes
// windows as a window manager would.
import { execFile, spawn } from "node:child_process";
import { dirname, join } from "node:path";
import { promisify } from "node:util";
import dbus from "dbus-next";
import { firstLine, waitFor } from "./processes.mjs";

const run = promisify(execFile);
const { Interface } = dbus.interface;

export const INSTANCE_NAME = "com.brindleway.tickwell.SingleInstance";
export const INSTANCE_PATH = "/com/brindleway/tickwell/SingleInstance";
export const INSTANCE_INTERFACE = "org.SingleInstance.DBus";

/** A connection of our own to the sandbox's session bus. */
export function connectBus(app) {
  return dbus.sessionBus({ busAddress: app.env.DBUS_SESSION_BUS_ADDRESS });
}

export async function nameHasOwner(bus, name) {
  const proxy = await bus.getProxyObject("org.freedesktop.DBus", "/org/freedesktop/DBus");
  return proxy.getInterface("org.freedesktop.DBus").NameHasOwner(name);
}

class WatcherInterface extends Interface {
  constructor(onRegister) {
    super("org.kde.StatusNotifierWatcher");
    this.items = [];
    this.onRegister = onRegister;
  }

  RegisterStatusNotifierItem(service) {
    this.items.push(service);
    this.onRegister(service);
    this.StatusNotifierItemRegistered(service);
  }

  RegisterStatusNotifierHost() {}

  get RegisteredStatusNotifierItems() {
    return this.items;
  }

  get IsStatusNotifierHostRegistered() {
    return true;
  }

  get ProtocolVersion() {
    return 0;
  }

  StatusNotifierItemRegistered(service) {
    return service;
  }
}

WatcherInterface.configureMembers({
  methods: {
    RegisterStatusNotifierItem: { inSignature: "s", outSignature: "" },
    RegisterStatusNotifierHost: { inSignature: "s", outSignature: "" },
  },
  properties: {
    RegisteredStatusNotifierItems: { signature: "as", access: "read" },
    IsStatusNotifierHostRegistered: { signature: "b", access: "read" },
    ProtocolVersion: { signature: "i", access: "read" },
  },
  signals: { StatusNotifierItemRegistered: { signature: "s" } },
});

/**
 * Serves org.kde.StatusNotifierWatcher on its own connection, as a desktop's
 * tray host does. `registrations` lists every item service that registered.
 */
export async function startWatcher(app) {
  const bus = connectBus(app);
  const registrations = [];
  const watcher = new WatcherInterface((service) => registrations.push(service));
  bus.export("/StatusNotifierWatcher", watcher);
  await bus.requestName("org.kde.StatusNotifierWatcher", dbus.NameFlag.DO_NOT_QUEUE);
  return {
    bus,
    registrations,
    /** Waits for the (count)th registration and answers its service name. */
    async nextItem(count = 1) {
      await waitFor(`${count} StatusNotifierItem registration(s)`, () => registrations.length >= count, {
        timeoutMs: 60_000,
      });
      return registrations[count - 1];
    },
    stop() {
      bus.disconnect();
    },
  };
}

/** The tray item as a host reads and uses it. */
export async function trayItem(bus, service) {
  const item = await bus.getProxyObject(service, "/StatusNotifierItem");
  const properties = item.getInterface("org.freedesktop.DBus.Properties");
  const values = await properties.GetAll("org.kde.StatusNotifierItem");
  const plain = Object.fromEntries(Object.entries(values).map(([key, variant]) => [key, variant.value]));
  const menuPath = plain.Menu;
  const menuObject = await bus.getProxyObject(service, menuPath);
  const menu = menuObject.getInterface("com.canonical.dbusmenu");
  return {
    properties: plain,
    activate: () => item.getInterface("org.kde.StatusNotifierItem").Activate(0, 0),
    /** The menu's top-level entries: [{id, label}]. */
    async menuEntries() {
      const [, layout] = await menu.GetLayout(0, -1, []);
      const children = layout[2];
      return children.map((child) => {
        const [id, props] = child.value;
        return { id, label: props.label?.value, enabled: props.enabled?.value ?? true };
      });
    },
    click: (id) => menu.Event(id, "clicked", new dbus.Variant("s", ""), 0),
  };
}

/** The other X client: path and runs. */
function x11ClientPath(app) {
  return join(dirname(app.binary), "x11_test_client");
}

export async function x11(app, ...args) {
  const { stdout } = await run(x11ClientPath(app), args, { env: app.env });
  return stdout.trim();
}

/**
 * Holds a key grab from another X client until `release()`; answers whether
 * the X server granted it.
 */
export async function holdGrab(app, keysym, ...modifiers) {
  const child = spawn(x11ClientPath(app), ["grab", keysym, ...modifiers], {
    env: app.env,
    stdio: ["pipe", "pipe", "inherit"],
  });
  const answer = await firstLine(child.stdout, "the grab's outcome", 30_000);
  return {
    granted: answer === "grabbed",
    release() {
      child.stdin.end();
      return new Promise((resolve) => (child.exitCode !== null ? resolve() : child.once("exit", resolve)));
    },
  };
}

/** The X window ids of Tickwell's named top-level windows. */
export async function mainWindowIds(app) {
  const out = await x11(app, "find", "tickwell");
  return out === "" ? [] : out.split("\n");
}

export async function isViewable(app, windowId) {
  return (await x11(app, "mapped", windowId)) === "viewable";
}

/** Asks the main window to close, as a window manager's close button does. */
export async function closeMainWindow(app) {
  const [id] = await waitFor("Tickwell's window", async () => {
    const ids = await mainWindowIds(app);
    return ids.length > 0 && ids;
  });
  await x11(app, "close", id);
  await waitFor("the main window to be hidden", async () => !(await isViewable(app, id)));
  return id;
}

export async function xprop(app, windowId, property) {
  const { stdout } = await run("xprop", ["-id", windowId, property], { env: app.env });
  return stdout.trim();
}

/**
 * An XEmbed system tray (what desktops without StatusNotifierItem hosts
 * offer). `docked` lists the icon windows embedded so far.
 */
export async function startTrayManager(app) {
  const child = spawn(x11ClientPath(app), ["tray-manager"], { env: app.env, stdio: ["ignore", "pipe", "inherit"] });
  const lines = [];
  child.stdout.setEncoding("utf8");
  child.stdout.on("data", (chunk) => lines.push(...chunk.split("\n").filter(Boolean)));
  await waitFor("the tray manager", () => lines.includes("ready"), { timeoutMs: 30_000 });
  return {
    docked: () => lines.filter((line) => line.startsWith("dock ")).map((line) => line.slice(5)),
    stop: () => child.kill(),
  };
}
