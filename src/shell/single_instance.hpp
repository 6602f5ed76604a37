// The single-instance guard on the session bus: the first copy owns the name
// and serves "ExecuteCallback"; a later copy calls it and ends.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "handle.hpp"

namespace tickwell::shell {

struct InstanceGuard {
  GObjectPtr<GDBusConnection> bus;  // kept for the whole run: the name lives with it
  guint registration = 0;
  // Called on the main loop when a later launch hands over, with its argument
  // list (its program name first).
  std::function<void(std::vector<std::string>)> on_second_launch = [](std::vector<std::string>) {};

  InstanceGuard() = default;
  InstanceGuard(const InstanceGuard&) = delete;
  InstanceGuard& operator=(const InstanceGuard&) = delete;
  ~InstanceGuard();
};

enum class InstanceRole {
  first,        // this copy runs the program (also when there is no session bus)
  handed_over,  // a running copy was told; this one ends with status 0
  failed,       // a copy runs but did not answer; this one ends
};

// Takes the name, or hands the arguments and working folder over to the copy
// that holds it. Touches neither GTK nor WebKit, so a later launch stays cheap.
InstanceRole take_single_instance(InstanceGuard& guard, int argc, char** argv);

// Gives the name up before this process turns into another copy of the
// program (a restart after an update), so that copy takes it as the first.
void release_single_instance(InstanceGuard& guard);

// Asks a running copy, if there is one, to come forward. True when one answered:
// this launch is then done. Needs only the session bus, so the launcher calls it
// before loading the window's toolkit; the guard above still settles launches
// that start at the same moment.
bool hand_over_to_running_copy(int argc, char** argv);

}  // namespace tickwell::shell
