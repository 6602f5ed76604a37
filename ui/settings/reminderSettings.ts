// The reminder settings the core keeps: "get_reminder_settings" answers them,
// "set_reminder_settings" takes the keys that change.

export interface ReminderSettings {
  showReminders: boolean;
  dailySummary: boolean;
  /** "HH:MM". */
  summaryTime: string;
  /** A notification service owns its name on the session bus. */
  notificationsAvailable: boolean;
}

/** The keys "set_reminder_settings" takes; an absent key keeps its value. */
export type ReminderChange = Partial<Pick<ReminderSettings, "showReminders" | "dailySummary" | "summaryTime">>;

export const DEFAULT_REMINDER_SETTINGS: ReminderSettings = {
  showReminders: true,
  dailySummary: false,
  summaryTime: "09:00",
  notificationsAvailable: true,
};

/** The core's answer read key by key: a key missing or of the wrong type takes its default. */
export function readReminderSettings(answer: unknown): ReminderSettings {
  const value = typeof answer === "object" && answer !== null ? (answer as Record<string, unknown>) : {};
  const flag = (key: keyof ReminderSettings) =>
    typeof value[key] === "boolean" ? (value[key] as boolean) : (DEFAULT_REMINDER_SETTINGS[key] as boolean);
  const time = value.summaryTime;
  return {
    showReminders: flag("showReminders"),
    dailySummary: flag("dailySummary"),
    summaryTime: typeof time === "string" && /^([01]\d|2[0-3]):[0-5]\d$/.test(time) ? time : DEFAULT_REMINDER_SETTINGS.summaryTime,
    notificationsAvailable: flag("notificationsAvailable"),
  };
}
