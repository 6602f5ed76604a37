// The reminder scheduler's hands in the shell: one GLib timeout for the next
// reminder or daily summary, the looks at the stored reminders on the storage
// worker, and the notifications those looks ask for.
#pragma once

#include <glib.h>

namespace tickwell::shell {

struct ShellState;

// The one pending timeout; removed with its owner.
struct ReminderTimer {
  guint source = 0;

  ReminderTimer() = default;
  ReminderTimer(const ReminderTimer&) = delete;
  ReminderTimer& operator=(const ReminderTimer&) = delete;
  ~ReminderTimer();
};

// Lends the core its reminder hooks and wires the notifications' actions.
// Before the storage worker takes commands.
void install_reminders(ShellState& state);

// Has the storage worker look at the reminders now (at start, and when the
// timer fires); the outcome is shown and the timer re-armed on the main loop.
void look_at_reminders(ShellState& state);

}  // namespace tickwell::shell
