#include "bridge_channel.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "bridge_script.hpp"
#include "config/app_config.hpp"
#include "handle.hpp"
#include "lib/page_origin.hpp"
#include "lib/permissions.hpp"
#include "main_thread.hpp"

namespace tickwell::shell {
namespace {

using ReplyPtr = Handle<WebKitScriptMessageReply, webkit_script_message_reply_unref>;

// Answers above this size are handed over through a script context of their own.
constexpr std::size_t kLargeAnswer = 256 * 1024;

// Answers the page's pending call with an answer text.
//
// The answer goes to the page as a string of this process's script engine,
// which keeps it, and its copies made on the way, until that engine next
// collects garbage: with a large workspace's load answer, megabytes for as
// long as the window stays idle. A large answer is made in a script engine of
// its own instead, which ends, string and all, once the answer is sent.
//
// The string is made from the text's bytes and length: from a C string it
// took two to three times as long for a large workspace's load answer (13 MB
// at 50,000 tasks: 170-300 ms against about 90 ms), on the window's main
// thread.
void send_reply_text(JSCContext* context, WebKitScriptMessageReply* reply, const std::string& text) {
  GObjectPtr<JSCContext> own;
  if (text.size() >= kLargeAnswer) {
    auto machine = adopt(jsc_virtual_machine_new());
    own = adopt(jsc_context_new_with_virtual_machine(machine.get()));  // holds the engine until it ends
  }
  GBytesPtr bytes(g_bytes_new_static(text.data(), text.size()));
  auto value = adopt(jsc_value_new_string_from_bytes(own ? own.get() : context, bytes.get()));
  webkit_script_message_reply_return_value(reply, value.get());
}

void send_reply(JSCContext* context, WebKitScriptMessageReply* reply, const CommandAnswer& answer) {
  send_reply_text(context, reply, encode_bridge_answer(answer));
}

// Checks where a message comes from and takes its text.
std::expected<std::string, std::string> read_message(ShellState& state, JSCValue* message) {
  // The message carries no sender; the view's address is what vouches for it.
  const gchar* uri = state.main_view != nullptr ? webkit_web_view_get_uri(state.main_view) : nullptr;
  if (uri == nullptr || !is_app_uri(uri)) {
    return std::unexpected(std::string("refused: the request did not come from the application's page"));
  }
  if (!jsc_value_is_string(message)) {
    return std::unexpected(std::string("invalid bridge request: expected a JSON text"));
  }
  // As bytes with their length: a C string would end at a NUL inside the
  // message and let the part before it pass as the whole request.
  GBytesPtr bytes(jsc_value_to_string_as_bytes(message));
  if (!bytes) return std::unexpected(std::string("invalid bridge request: expected a JSON text"));
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  return std::string(data != nullptr ? data : "", size);
}

gboolean on_message(WebKitUserContentManager* /*manager*/, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto& state = *static_cast<ShellState*>(data);
  JSCContext* context = jsc_value_get_context(message);
  auto text = read_message(state, message);
  if (!text) {
    send_reply(context, reply, std::unexpected(text.error()));
    return TRUE;
  }
  // The answer may come after this handler has returned, so the reply and
  // its script context are kept alive until then.
  auto held_context = std::shared_ptr<JSCContext>(retain(context));
  auto held_reply = std::make_shared<ReplyPtr>(webkit_script_message_reply_ref(reply));

  // Commands go to the storage worker, in order, and are read there in full;
  // shell services are small and answered here.
  const auto command = peek_bridge_command(*text);
  if (command && !split_service_call(*command) && state.storage_worker) {
    const std::size_t size = text->size();
    state.storage_worker->submit(
        [&state, text = std::move(*text)] { return answer_command_request_text(state.app, state.builder.dispatch, text); },
        [held_context, held_reply](std::string answer) {
          if (*held_reply) send_reply_text(held_context.get(), held_reply->get(), answer);
          held_reply->reset();
        },
        needs_main_thread(*command), size);
    return TRUE;
  }

  auto request = parse_bridge_request(*text);
  if (!request) {
    send_reply(context, reply, std::unexpected(request.error()));
    return TRUE;
  }
  answer_bridge_request_later(state.app, state.services, dispatch_command, *request,
                              [context = held_context, held_reply](CommandAnswer answer) {
                                if (*held_reply) send_reply(context.get(), held_reply->get(), answer);
                                held_reply->reset();
                              });
  return TRUE;
}

using UserScriptPtr = Handle<WebKitUserScript, webkit_user_script_unref>;

}  // namespace

void install_bridge(WebKitUserContentManager* manager, ShellState& state) {
  const std::string source(kBridgeScript);
  const std::string app_pages = std::string(config::kPageOrigin) + "/*";
  const gchar* allow_list[] = {app_pages.c_str(), nullptr};
  UserScriptPtr script(webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                              WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr));
  webkit_user_content_manager_add_script(manager, script.get());

  const std::string handler(kBridgeMessageHandler);
  const std::string signal = "script-message-with-reply-received::" + handler;
  // The state outlives the content manager, which dies with the web view.
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), &state);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler.c_str(), nullptr);
}

void emit_event(ShellState& state, std::string event, nlohmann::json payload) {
  post_to_main([&state, event = std::move(event), payload = std::move(payload)] {
    if (state.main_view == nullptr || !listened_or_held(state.services.listeners, event)) return;
    const std::string script = event_delivery_script(event, payload);
    webkit_web_view_evaluate_javascript(state.main_view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
  });
}

}  // namespace tickwell::shell
