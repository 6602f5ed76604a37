// Telling the page when the sync folder holds something to merge, for the
// "bring in changes automatically" setting.
#pragma once

#include <string_view>

#include "app.hpp"

namespace tickwell {

// Sent with the sync state (the answer of `get_sync_state`) when the folder
// holds work new to this device or conflict copies and the setting is on.
inline constexpr std::string_view kSyncWaitingEvent = "sync-waiting";

// Watches the stored sync folder, or stops watching when sync is off. Run at
// start and again whenever the folder or the setting changes.
void watch_sync_folder(const App& app);

}  // namespace tickwell
