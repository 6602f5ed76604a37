// Desktop notifications through the desktop's notification service
// (org.freedesktop.Notifications on the session bus): showing a reminder with
// its actions, and hearing which action the user chose. Without the service
// nothing is shown and nothing fails.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <gio/gio.h>

#include "handle.hpp"
#include "lib/reminder_schedule.hpp"

namespace tickwell::shell {

struct DesktopNotifications {
  GObjectPtr<GDBusConnection> bus;  // taken at the first notification
  GObjectPtr<GCancellable> cancellable = adopt(g_cancellable_new());
  guint action_subscription = 0;
  guint closed_subscription = 0;
  // The notifications on screen by the service's id: their task's id, empty
  // for the daily summary.
  std::map<std::uint32_t, std::string> task_by_id;
  // An action the user chose ("open" or "done") on a notification of ours.
  std::function<void(std::string_view action, const std::string& task_id)> on_action =
      [](std::string_view, const std::string&) {};

  DesktopNotifications() = default;
  DesktopNotifications(const DesktopNotifications&) = delete;
  DesktopNotifications& operator=(const DesktopNotifications&) = delete;
  // Stops every reply and signal that could still arrive.
  ~DesktopNotifications();
};

struct NotificationSupport {
  bool available = false;    // the service owns its name, or the bus can start it
  bool body_markup = false;  // it reads the body as markup, so text must be escaped
};

// Asks the session bus, waiting for the answers: for the storage worker, or
// any thread but the main one.
NotificationSupport probe_notifications();

// Sends the notice; on the main thread. Task reminders offer "Open" and
// "Done", the summary "Open". A failure is dropped quietly.
void show_notification(DesktopNotifications& notifications, const ReminderNotice& notice, bool body_markup);

}  // namespace tickwell::shell
