// A stand-in for the desktop's global-shortcut portal on the sandbox's
// session bus (the Debian portal here has no GlobalShortcuts): it answers
// CreateSession and BindShortcuts through Request objects as a desktop does,
// records every call, and sends Activated when a test presses the shortcut.
import dbus from "dbus-next";
import { connectBus } from "./desktop.mjs";
import { waitFor } from "./processes.mjs";

const { Message, Variant } = dbus;

const PORTAL_NAME = "org.freedesktop.portal.Desktop";
const PORTAL_PATH = "/org/freedesktop/portal/desktop";
const SHORTCUTS = "org.freedesktop.portal.GlobalShortcuts";

/** A plain object from an a{sv} whose values are Variants. */
const plain = (vardict) => Object.fromEntries(Object.entries(vardict).map(([key, variant]) => [key, variant.value]));

/**
 * Starts the portal on its own connection. Options:
 *   version      the interface version it reports (2 has ConfigureShortcuts)
 *   refuseSession  answer CreateSession with response 2 (the desktop says no)
 *   describe(preferredTrigger)  the trigger description it reports once bound
 */
export async function startShortcutPortal(app, { version = 2, refuseSession = false, describe = () => "Ctrl+Shift+K" } = {}) {
  const bus = connectBus(app);
  const calls = [];
  const sessions = new Set();
  let nextSession = 1;

  const respond = (requestPath, code, results) => {
    // After the method's reply, as a desktop's answer always comes.
    setTimeout(() => {
      bus.send(Message.newSignal(requestPath, "org.freedesktop.portal.Request", "Response", "ua{sv}", [code, results]));
    }, 20);
  };
  const requestPath = (sender, token) => `${PORTAL_PATH}/request/${sender.slice(1).replaceAll(".", "_")}/${token}`;

  const methods = {
    [`${SHORTCUTS}.CreateSession`]: (msg) => {
      const options = plain(msg.body[0]);
      const request = requestPath(msg.sender, options.handle_token);
      const session = `${PORTAL_PATH}/session/${msg.sender.slice(1).replaceAll(".", "_")}/${options.session_handle_token}_${nextSession++}`;
      calls.push({ method: "CreateSession", options });
      if (refuseSession) {
        respond(request, 2, {});
      } else {
        sessions.add(session);
        respond(request, 0, { session_handle: new Variant("s", session) });
      }
      return ["o", [request]];
    },
    [`${SHORTCUTS}.BindShortcuts`]: (msg) => {
      const [session, shortcuts, parentWindow, options] = msg.body;
      const list = shortcuts.map(([id, properties]) => [id, plain(properties)]);
      calls.push({ method: "BindShortcuts", session, shortcuts: list, parentWindow });
      const request = requestPath(msg.sender, plain(options).handle_token);
      if (!sessions.has(session)) {
        respond(request, 2, {});
      } else {
        const bound = list.map(([id, properties]) => [
          id,
          {
            description: new Variant("s", properties.description ?? ""),
            trigger_description: new Variant("s", describe(properties.preferred_trigger)),
          },
        ]);
        respond(request, 0, { shortcuts: new Variant("a(sa{sv})", bound) });
      }
      return ["o", [request]];
    },
    [`${SHORTCUTS}.ConfigureShortcuts`]: (msg) => {
      calls.push({ method: "ConfigureShortcuts", session: msg.body[0] });
      return ["", []];
    },
    "org.freedesktop.portal.Session.Close": (msg) => {
      calls.push({ method: "Close", session: msg.path });
      sessions.delete(msg.path);
      return ["", []];
    },
    "org.freedesktop.DBus.Properties.Get": (msg) => {
      const [iface, property] = msg.body;
      if (iface !== SHORTCUTS || property !== "version") return undefined;
      return ["v", [new Variant("u", version)]];
    },
  };

  bus.addMethodHandler((msg) => {
    const handle = methods[`${msg.interface}.${msg.member}`];
    const answer = handle?.(msg);
    if (!answer) return false;
    bus.send(Message.newMethodReturn(msg, ...answer));
    return true;
  });
  await bus.requestName(PORTAL_NAME, dbus.NameFlag.DO_NOT_QUEUE);

  return {
    calls,
    sessions,
    /** Every recorded call of one method. */
    callsOf: (method) => calls.filter((call) => call.method === method),
    /** Waits until `count` calls of `method` have arrived; answers the last. */
    async nextCall(method, count) {
      return waitFor(`${count} ${method} call(s) to the portal`, () => {
        const made = calls.filter((call) => call.method === method);
        return made.length >= count && made[count - 1];
      });
    },
    /** Presses (and releases) the shortcut `id` of `session`, as the desktop reports it. */
    press(session, id = "quick-capture") {
      const body = [session, id, BigInt(Date.now()), {}];
      bus.send(Message.newSignal(PORTAL_PATH, SHORTCUTS, "Activated", "osta{sv}", body));
      bus.send(Message.newSignal(PORTAL_PATH, SHORTCUTS, "Deactivated", "osta{sv}", body));
    },
    stop() {
      bus.disconnect();
    },
  };
}
