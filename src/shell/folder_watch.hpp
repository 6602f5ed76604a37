// One watched folder: GIO's monitor, with changes gathered for a second so
// that a sync service writing a file in pieces is reported once.
#pragma once

#include <functional>
#include <string>

#include <gio/gio.h>

#include "handle.hpp"

namespace tickwell::shell {

struct FolderWatch {
  GObjectPtr<GFileMonitor> monitor;
  guint settle_timer = 0;
  std::function<void()> on_change;

  FolderWatch() = default;
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;
  ~FolderWatch();
};

// Replaces the watch with one on `folder`; an empty path, or one that can't
// be watched, leaves nothing watched.
void watch_folder(FolderWatch& watch, const std::string& folder, std::function<void()> on_change);

}  // namespace tickwell::shell
