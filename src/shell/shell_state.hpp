// Everything the shell keeps for one run, shared by its GTK and WebKit callbacks.
// It lives on run_application()'s stack and outlives the window and the web
// view, whose signal handlers are the only ones that borrow it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "folder_watch.hpp"
#include "global_shortcut.hpp"
#include "handle.hpp"
#include "lib/app.hpp"
#include "lib/bridge.hpp"
#include "lib/launch_options.hpp"
#include "lib/storage_worker.hpp"
#include "notifications.hpp"
#include "reminder_service.hpp"
#include "shell.hpp"
#include "tray.hpp"
#include "window_state_store.hpp"

namespace tickwell::shell {

struct ShellState {
  Builder builder;
  App app;
  LaunchOptions options;
  ShellServices services;
  GObjectPtr<WebKitWebContext> web_context;
  GtkWindow* main_window = nullptr;  // owned by GTK's list of toplevels; null once destroyed
  WebKitWebView* main_view = nullptr;  // owned by the main window
  WindowStateStore window_state;
  GlobalShortcuts shortcuts;
  TrayPtr tray;
  FolderWatch sync_folder_watch;
  // What a restart execs: the program's file as found at start and the
  // command line as given, before GTK took its options out.
  std::filesystem::path executable;
  std::vector<std::string> arguments;
  int exit_status = EXIT_SUCCESS;  // what the process ends with once the loop stops
  // Runs the page's commands in order, off the main thread; stopped (drained)
  // before the state goes.
  std::unique_ptr<StorageWorker> storage_worker;
  DesktopNotifications notifications;
  ReminderTimer reminder_timer;  // the next reminder or daily summary, if any
};

}  // namespace tickwell::shell
