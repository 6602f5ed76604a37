/*
 * Lets a WebDriver session drive the application's own window. allow_automation prepares the web
 * context; when a session starts, its handler names the application to the driver and hooks the
 * request for a web view, which is answered with the main view. record_opened_address takes the
 * place of launching a program during such a run.
 */
#include "automation.hpp"

#include <cstdio>
#include <string>

#include "config/app_config.hpp"
#include "handle.hpp"
#include "main_window.hpp"

namespace tickwell::shell {
namespace {

using ApplicationInfoPtr = Handle<WebKitApplicationInfo, webkit_application_info_unref>;

WebKitWebView* on_create_web_view(WebKitAutomationSession* /*session*/, gpointer data) {
  auto& state = *static_cast<ShellState*>(data);
  // The driver may ask before the loop has made the window.
  create_main_window(state);
  return state.main_view;
}

void on_automation_started(WebKitWebContext* /*context*/, WebKitAutomationSession* session, gpointer data) {
  ApplicationInfoPtr info(webkit_application_info_new());
  const std::string name(config::kIdentity.product_name);
  webkit_application_info_set_name(info.get(), name.c_str());
  webkit_application_info_set_version(info.get(), config::build::kVersionMajor, config::build::kVersionMinor,
                                      config::build::kVersionPatch);
  // The driver matches a requested browser name and version against this, so it has to be set
  // before the session goes on.
  webkit_automation_session_set_application_info(session, info.get());
  // The session belongs to the context, which the state outlives.
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
}

}  // namespace

void allow_automation(WebKitWebContext* context, ShellState& state) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), &state);
}

std::expected<void, std::string> record_opened_address(const std::string& address) {
  std::fprintf(stderr, "Tickwell automation: open %s\n", address.c_str());
  std::fflush(stderr);
  return {};
}

}  // namespace tickwell::shell
