// A stand-in for the desktop's notification service on the sandbox's session
// bus: it owns org.freedesktop.Notifications, records every Notify call with
// the moment it arrived, and sends ActionInvoked (then NotificationClosed)
// when a test clicks an action, as a desktop does.
import dbus from "dbus-next";
import { connectBus } from "./desktop.mjs";
import { waitFor } from "./processes.mjs";

const { Message } = dbus;

const NAME = "org.freedesktop.Notifications";
const PATH = "/org/freedesktop/Notifications";

/** Starts the service on its own connection. */
export async function startNotificationService(app) {
  const bus = connectBus(app);
  const notifications = [];
  let nextId = 1;

  const methods = {
    Notify: (msg) => {
      const [appName, replacesId, icon, summary, body, actions, hints, timeout] = msg.body;
      const id = nextId++;
      notifications.push({
        id,
        appName,
        replacesId,
        icon,
        summary,
        body,
        actions,
        hints: Object.fromEntries(Object.entries(hints).map(([key, variant]) => [key, variant.value])),
        timeout,
        receivedAt: Date.now(),
      });
      return ["u", [id]];
    },
    // No "body-markup": bodies arrive as the plain text they are.
    GetCapabilities: () => ["as", [["actions", "body"]]],
    GetServerInformation: () => ["ssss", ["stand-in", "tickwell-tests", "1", "1.2"]],
    CloseNotification: (msg) => {
      bus.send(Message.newSignal(PATH, NAME, "NotificationClosed", "uu", [msg.body[0], 3]));
      return ["", []];
    },
  };

  bus.addMethodHandler((msg) => {
    if (msg.interface !== NAME || msg.path !== PATH) return false;
    const answer = methods[msg.member]?.(msg);
    if (!answer) return false;
    bus.send(Message.newMethodReturn(msg, ...answer));
    return true;
  });
  await bus.requestName(NAME, dbus.NameFlag.DO_NOT_QUEUE);

  return {
    notifications,
    /** Waits until `count` notifications have arrived; answers the last of them. */
    async nth(count, { timeoutMs = 90_000 } = {}) {
      return waitFor(`${count} notification(s)`, () => notifications.length >= count && notifications[count - 1], {
        timeoutMs,
        intervalMs: 100,
      });
    },
    /** The user clicks `action` on notification `id`; the desktop then closes it. */
    invoke(id, action) {
      bus.send(Message.newSignal(PATH, NAME, "ActionInvoked", "us", [id, action]));
      bus.send(Message.newSignal(PATH, NAME, "NotificationClosed", "uu", [id, 2]));
    },
    stop() {
      bus.disconnect();
    },
  };
}
