// The settings panel's "Reminders" section: whether reminders show, and the
// morning summary of what is due with its time. Each change is sent to the
// core at once; a refused change is put back and said.
import { useEffect, useRef, useState } from "react";
import { errorText, invoke } from "../bridge";
import { TimeField } from "../kit/TimeField";
import { type ReminderChange, type ReminderSettings, readReminderSettings } from "./reminderSettings";

export const NO_NOTIFICATIONS = "This desktop shows no notifications, so reminders are skipped.";

export function RemindersSection() {
  const [settings, setSettings] = useState<ReminderSettings | null>(null);
  const [error, setError] = useState<string | null>(null);
  const alive = useRef(true);

  useEffect(() => {
    alive.current = true;
    invoke("get_reminder_settings").then(
      (answer) => alive.current && setSettings(readReminderSettings(answer)),
      (reason: unknown) => alive.current && setError(`The reminder settings can't be read: ${errorText(reason)}`),
    );
    return () => {
      alive.current = false;
    };
  }, []);

  const change = (part: ReminderChange) => {
    if (!settings) return;
    const before = settings;
    setSettings({ ...settings, ...part });
    setError(null);
    invoke("set_reminder_settings", part).catch((reason: unknown) => {
      if (!alive.current) return;
      setSettings(before);
      setError(`The change couldn't be stored: ${errorText(reason)}`);
    });
  };

  return (
    <section className="settings-section reminders-section">
      <h3>Reminders</h3>
      <p>A task with a reminder shows a notification at its time, even while Tickwell waits in the tray.</p>
      {settings && !settings.notificationsAvailable && <p className="settings-msg err">{NO_NOTIFICATIONS}</p>}
      <label className="settings-check">
        <input
          type="checkbox"
          disabled={!settings}
          checked={settings?.showReminders ?? true}
          onChange={(e) => change({ showReminders: e.target.checked })}
        />
        Show reminders
      </label>
      <div className="settings-row">
        <label className="settings-check">
          <input
            type="checkbox"
            disabled={!settings}
            checked={settings?.dailySummary ?? false}
            onChange={(e) => change({ dailySummary: e.target.checked })}
          />
          Tell me each morning what is due
        </label>
        <TimeField
          label="Time of the morning summary"
          disabled={!settings}
          value={settings?.summaryTime ?? "09:00"}
          onChange={(summaryTime) => change({ summaryTime })}
        />
      </div>
      {error && <p className="settings-msg err">{error}</p>}
    </section>
  );
}
