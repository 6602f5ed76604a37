/*
 * Turns a directory monitor's stream of events into one callback per burst. watch_folder connects
 * on_changed, which restarts a timeout at each relevant event; when the timeout runs out,
 * on_settled calls the stored handler. Monitor and timeout both hold the FolderWatch's raw
 * address, so stop takes them down before the watch is replaced or destroyed.
 */
#include "folder_watch.hpp"

namespace tickwell::shell {
namespace {

constexpr guint kSettleMilliseconds = 1000;

void stop(FolderWatch& watch) {
  if (watch.monitor) {
    g_signal_handlers_disconnect_by_data(watch.monitor.get(), &watch);
    g_file_monitor_cancel(watch.monitor.get());
    watch.monitor.reset();
  }
  if (watch.settle_timer != 0) {
    g_source_remove(watch.settle_timer);
    watch.settle_timer = 0;
  }
  watch.on_change = nullptr;
}

gboolean on_settled(gpointer data) {
  auto* watch = static_cast<FolderWatch*>(data);
  // This source ends on return, so its id must not linger for a later g_source_remove.
  watch->settle_timer = 0;
  // A copy: the handler may replace the watch (and with it this function).
  if (auto report = watch->on_change) report();
  return G_SOURCE_REMOVE;
}

void on_changed(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent event, gpointer data) {
  auto* watch = static_cast<FolderWatch*>(data);
  switch (event) {
    case G_FILE_MONITOR_EVENT_CHANGES_DONE_HINT:
    case G_FILE_MONITOR_EVENT_CREATED:
    case G_FILE_MONITOR_EVENT_MOVED_IN:
    case G_FILE_MONITOR_EVENT_RENAMED:
    case G_FILE_MONITOR_EVENT_CHANGED:
      // Each change starts the second again: report once the folder is quiet.
      if (watch->settle_timer != 0) g_source_remove(watch->settle_timer);
      // Events at 0, 400 and 900 ms give one report, at about 1900 ms.
      watch->settle_timer = g_timeout_add(kSettleMilliseconds, on_settled, watch);
      break;
    default:
      break;
  }
}

}  // namespace

FolderWatch::~FolderWatch() { stop(*this); }

void watch_folder(FolderWatch& watch, const std::string& folder, std::function<void()> on_change) {
  stop(watch);
  // The old watch has already been stopped, so an empty folder simply ends watching.
  if (folder.empty() || !on_change) return;
  auto file = adopt(g_file_new_for_path(folder.c_str()));
  GError* raw_error = nullptr;
  GFileMonitor* monitor = g_file_monitor_directory(file.get(), G_FILE_MONITOR_WATCH_MOVES, nullptr, &raw_error);
  GErrorPtr error(raw_error);
  if (monitor == nullptr) return;
  watch.monitor = adopt(monitor);
  watch.on_change = std::move(on_change);
  g_signal_connect(monitor, "changed", G_CALLBACK(on_changed), &watch);
}

}  // namespace tickwell::shell
