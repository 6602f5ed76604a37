// The page's native dialogs and the opener's reveal, answered through the bridge:
//   "dialog:open" {title?, defaultPath?, directory?, filters?}  -> the chosen path, or null when cancelled
//   "dialog:save" {title?, defaultPath?, filters?}              -> the chosen path, or null when cancelled
//   "dialog:message" {title?, message, kind?, buttons?}         -> the label of the button pressed, or null
//   "opener:reveal-item-in-dir" {path}                          -> null once the file manager was asked
// `filters` is a list of {name, extensions: ["json", …]}; `kind` is "info", "warning" or "error".
#pragma once

#include "shell_state.hpp"

namespace tickwell::shell {

void register_dialog_services(ShellState& state);

}  // namespace tickwell::shell
