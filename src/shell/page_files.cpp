#include "page_files.hpp"

#include <optional>
#include <string>

#include <gtk/gtk.h>
#include <libsoup/soup.h>

#include "config/app_config.hpp"
#include "handle.hpp"
#include "lib/page_origin.hpp"

// Generated from the page's build output by glib-compile-resources, which
// writes C declarations without a C++ guard. GIO comes first so that its own
// headers are not read inside the extern "C" block.
#include <gio/gio.h>
extern "C" {
#include "page_resources.h"
}

namespace tickwell::shell {
namespace {

void respond(WebKitURISchemeRequest* request, guint status, const char* reason, const char* mime_type,
             GBytes* body) {
  auto stream = adopt(g_memory_input_stream_new_from_bytes(body));
  auto response = adopt(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(body))));
  webkit_uri_scheme_response_set_status(response.get(), status, reason);
  webkit_uri_scheme_response_set_content_type(response.get(), mime_type);
  // The response takes over the headers. They name the type again: WebKit
  // reads it from these headers once they are set, and with "nosniff" a
  // stylesheet without its type is dropped.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_set_content_type(headers, mime_type, nullptr);
  const std::string policy(kContentSecurityPolicy);
  soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

GBytesPtr lookup_page_file(const std::string& file) {
  const std::string path = std::string(config::kResourcePrefix) + "/page/" + file;
  return GBytesPtr(g_resources_lookup_data(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr));
}

void serve_request(WebKitURISchemeRequest* request, gpointer /*unused*/) {
  const std::optional<std::string> file = page_file_for_uri(webkit_uri_scheme_request_get_uri(request));
  GBytesPtr body = file ? lookup_page_file(*file) : nullptr;
  if (!body) {
    static constexpr char kNotFound[] = "Not found";
    GBytesPtr text(g_bytes_new_static(kNotFound, sizeof kNotFound - 1));
    respond(request, 404, "Not Found", "text/plain", text.get());
    return;
  }
  const std::string mime_type(mime_type_for(*file));
  respond(request, 200, "OK", mime_type.c_str(), body.get());
}

}  // namespace

void register_embedded_files() { tickwell_page_register_resource(); }

void serve_page_files(WebKitWebContext* context) {
  const std::string scheme(config::kPageScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve_request, nullptr, nullptr);
  // A secure origin gets the page what an https page has, local storage included.
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context),
                                                        scheme.c_str());
}

void set_default_window_icon() {
  const std::string path(config::kWindowIconResource);
  GError* raw_error = nullptr;
  auto icon = adopt(gdk_pixbuf_new_from_resource(path.c_str(), &raw_error));
  GErrorPtr error(raw_error);
  if (icon) gtk_window_set_default_icon(icon.get());
}

}  // namespace tickwell::shell
