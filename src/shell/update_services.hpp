// The page's update services, answered through the bridge:
//   "updater:check"                 -> {rid, version, currentVersion, body, date} or null
//   "updater:download" {rid}        -> null once the artifact is in memory and verified
//   "updater:install" {rid}         -> null once a downloaded artifact replaced the program file
//   "updater:download-and-install" {rid}
//   "resources:close" {rid}         -> forgets a pending update
//   "process:restart"               -> never answers: the process becomes the installed program
//   "process:exit" {code}           -> ends the event loop with that status
//   "update-site:address"           -> the maker's web site address, or null
//   "update-site:fetch-version"     -> {status, body} of the site's "/version.json"
// Download progress goes out as the event "updater-progress" with
// {rid, event: "Started"|"Progress"|"Finished", data: {contentLength}|{chunkLength}|{}}.
#pragma once

#include "shell_state.hpp"

namespace tickwell::shell {

void register_update_services(ShellState& state);

}  // namespace tickwell::shell
