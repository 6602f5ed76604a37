#include "reminder_service.hpp"

#include <algorithm>
#include <climits>
#include <memory>
#include <utility>

#include "lib/reminders.hpp"
#include "main_thread.hpp"
#include "notifications.hpp"
#include "shell_state.hpp"

namespace tickwell::shell {
namespace {

void arm(ShellState& state, std::optional<std::int64_t> wake_in);

gboolean on_timer(gpointer data) {
  auto& state = *static_cast<ShellState*>(data);
  state.reminder_timer.source = 0;
  look_at_reminders(state);
  return G_SOURCE_REMOVE;
}

void arm(ShellState& state, std::optional<std::int64_t> wake_in) {
  if (state.reminder_timer.source != 0) g_source_remove(state.reminder_timer.source);
  state.reminder_timer.source = 0;
  if (!wake_in) return;
  const auto seconds = static_cast<guint>(std::clamp<std::int64_t>(*wake_in, 1, UINT_MAX));
  state.reminder_timer.source = g_timeout_add_seconds_full(G_PRIORITY_DEFAULT, seconds, on_timer, &state, nullptr);
}

// On the storage worker: the look itself, then its outcome to the main loop.
void look_and_post(ShellState& state) {
  ReminderCheck check = check_reminders(state.app);
  // Only asked when there is something to show: a save shouldn't wait on the bus.
  const NotificationSupport support = check.notices.empty() ? NotificationSupport{} : probe_notifications();
  post_to_main([&state, check = std::move(check), support] {
    // Without a service the notices are skipped; their marks are kept, so
    // they don't come back when one appears.
    if (support.available) {
      for (const auto& notice : check.notices) show_notification(state.notifications, notice, support.body_markup);
    }
    arm(state, check.wake_in);
  });
}

}  // namespace

ReminderTimer::~ReminderTimer() {
  if (source != 0) g_source_remove(source);
}

void install_reminders(ShellState& state) {
  state.app.reminders_changed = [&state] { look_and_post(state); };
  state.app.notifications_available = [] { return probe_notifications().available; };
  state.notifications.on_action = [&state](std::string_view action, const std::string& task_id) {
    handle_reminder_action(state.app, action, task_id);
  };
}

void look_at_reminders(ShellState& state) {
  if (!state.storage_worker) return;
  state.storage_worker->submit(
      [&state] {
        look_and_post(state);
        return std::string();
      },
      [](std::string) {}, false);
}

}  // namespace tickwell::shell
