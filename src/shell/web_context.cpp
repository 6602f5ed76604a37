/*
 * Builds the WebKit context the page runs in. The data and cache folders are worked out first,
 * because the data manager takes them at construction and the context is then created on that
 * manager. Page serving is set up on the finished context, followed by WebDriver access when the
 * automation option is on.
 */
#include "web_context.hpp"

#include <filesystem>
#include <string>

#include "automation.hpp"
#include "config/app_config.hpp"
#include "page_files.hpp"

namespace tickwell::shell {
namespace {

// Under the application's data folder, beside storage's files; the page's local
// storage must stay in the same place from run to run.
std::filesystem::path web_data_dir(const ShellState& state) {
  // Storage's own folder wins when there is one; otherwise the user data directory plus the
  // application identifier gives the base.
  const auto& data_dir = state.app.storage.data_dir;
  const std::filesystem::path base =
      data_dir ? *data_dir : std::filesystem::path(g_get_user_data_dir()) / config::kIdentity.identifier;
  return base / config::kWebViewFolder;
}

std::filesystem::path web_cache_dir() {
  return std::filesystem::path(g_get_user_cache_dir()) / config::kIdentity.identifier / config::kWebViewFolder;
}

}  // namespace

GObjectPtr<WebKitWebContext> make_web_context(ShellState& state) {
  const std::string data_dir = web_data_dir(state).string();
  const std::string cache_dir = web_cache_dir().string();
  auto data_manager = adopt(webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                                            "base-cache-directory", cache_dir.c_str(), nullptr));
  auto context = adopt(webkit_web_context_new_with_website_data_manager(data_manager.get()));
  serve_page_files(context.get());
  if (state.options.automation) allow_automation(context.get(), state);
  return context;
}

}  // namespace tickwell::shell
