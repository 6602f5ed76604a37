#include "content_filter.hpp"

#include <filesystem>
#include <string>

#include "config/app_config.hpp"
#include "handle.hpp"

namespace tickwell::shell {
namespace {

constexpr const char* kFilterId = "tickwell-own-origin-only";

// Content-blocker rules: block everything, then let the page's origin and the
// documents that never leave the process (about:, data:, blob:) through. The
// rules' expressions have no alternation: WebKit's compiler refuses "|".
std::string filter_rules() {
  const std::string origin = "^" + std::string(config::kPageScheme) + "://" + std::string(config::kPageHost) + "/";
  std::string rules = R"([{"trigger":{"url-filter":".*"},"action":{"type":"block"}})";
  for (const std::string& allowed : {origin, std::string("^about:"), std::string("^data:"), std::string("^blob:")}) {
    rules += R"(,{"trigger":{"url-filter":")" + allowed + R"("},"action":{"type":"ignore-previous-rules"}})";
  }
  return rules + "]";
}

std::string store_path() {
  return (std::filesystem::path(g_get_user_cache_dir()) / config::kIdentity.identifier / config::kWebViewFolder /
          "content-filters")
      .string();
}

using FilterPtr = Handle<WebKitUserContentFilter, webkit_user_content_filter_unref>;

void on_saved(GObject* source, GAsyncResult* result, gpointer data) {
  auto manager = adopt(static_cast<WebKitUserContentManager*>(data));  // the reference taken below
  GError* raw_error = nullptr;
  FilterPtr filter(webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(source), result,
                                                                &raw_error));
  GErrorPtr error(raw_error);
  if (filter) {
    webkit_user_content_manager_add_filter(manager.get(), filter.get());
  } else {
    g_printerr("Tickwell content filter not installed: %s\n", error ? error->message : "unknown error");
  }
}

}  // namespace

void install_content_filter(WebKitUserContentManager* manager) {
  const std::string path = store_path();
  auto store = adopt(webkit_user_content_filter_store_new(path.c_str()));
  const std::string rules = filter_rules();
  GBytesPtr source(g_bytes_new(rules.data(), rules.size()));
  // The store's async save keeps its own reference to itself while it runs.
  webkit_user_content_filter_store_save(store.get(), kFilterId, source.get(), nullptr, on_saved,
                                        g_object_ref(manager));
}

}  // namespace tickwell::shell
