/*
 * Answers the page's requests for file choosers, message boxes and showing an item in the file
 * manager. register_dialog_services puts the handlers in the state's table of deferred services. A
 * chooser or box is only shown by its handler; the Reply waits in a heap object that the dialog's
 * "response" callback takes over, answers through and frees. Revealing an item replies without
 * waiting for the file manager. All of this uses GTK or the state's window, so it belongs on the
 * main thread.
 */
#include "dialog_services.hpp"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <gtk/gtk.h>

#include "handle.hpp"

namespace tickwell::shell {
namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// A missing key and a value of another type both read as empty text, so a malformed argument never
// throws here.
std::string text_argument(const Json& args, const char* key) {
  const auto it = args.find(key);
  return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Only a JSON true counts: 1 or "true" reads as false.
bool flag_argument(const Json& args, const char* key) {
  const auto it = args.find(key);
  return it != args.end() && it->is_boolean() && it->get<bool>();
}

void add_filters(GtkFileChooser* chooser, const Json& args) {
  const auto filters = args.find("filters");
  if (filters == args.end() || !filters->is_array()) return;
  for (const auto& entry : *filters) {
    // A malformed entry is skipped on its own, and the filters after it are still added.
    if (!entry.is_object()) continue;
    const auto extensions = entry.find("extensions");
    if (extensions == entry.end() || !extensions->is_array()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();  // floating: the chooser takes it
    gtk_file_filter_set_name(filter, text_argument(entry, "name").c_str());
    for (const auto& extension : *extensions) {
      // Extensions come without the dot: "txt" becomes the pattern "*.txt".
      if (extension.is_string()) gtk_file_filter_add_pattern(filter, ("*." + extension.get<std::string>()).c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

// Where the dialog starts: a folder opens there; a file path (or a bare name
// when saving) preselects that file.
void apply_default_path(GtkFileChooser* chooser, const std::string& path, bool saving) {
  if (path.empty()) return;
  if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
  } else if (saving) {
    // For "/tmp/out/notes.json" the folder is "/tmp/out" and the name "notes.json". A bare
    // "notes.json" has the folder ".", which is not passed on, so only the name is filled in.
    GCharPtr folder(g_path_get_dirname(path.c_str()));
    GCharPtr name(g_path_get_basename(path.c_str()));
    if (g_path_is_absolute(path.c_str())) gtk_file_chooser_set_current_folder(chooser, folder.get());
    // The file to save need not exist yet, so its name is set as text; set_filename below is for a
    // file that is already there.
    gtk_file_chooser_set_current_name(chooser, name.get());
  } else if (g_path_is_absolute(path.c_str())) {
    gtk_file_chooser_set_filename(chooser, path.c_str());
  }
}

// Carries the page's reply from choose_file to the dialog's response.
struct PendingChoice {
  Reply reply;
};

// Replies with the chosen path, with null when the user cancels, or with an error. It frees the
// pending object, so it must run once for each dialog.
void on_file_chosen(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<PendingChoice> pending(static_cast<PendingChoice*>(data));
  OrderedJson answer = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) {
    GCharPtr path(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)));
    // File names on Linux are plain bytes, while a JSON string must be UTF-8; nlohmann::json by
    // default throws when it writes out anything else.
    if (path && g_utf8_validate(path.get(), -1, nullptr)) {
      answer = std::string(path.get());
    } else if (path) {
      g_object_unref(dialog);
      return pending->reply(std::unexpected(std::string("The chosen path can't be used: its name is not valid text.")));
    }
  }
  // Drops the reference that choose_file got from creating the dialog and left for this callback.
  // The path is already copied into the answer.
  g_object_unref(dialog);
  pending->reply(std::move(answer));
}

void choose_file(ShellState& state, const Json& args, Reply reply, bool saving) {
  // Saving wins over "directory", so a save dialog is never turned into a folder chooser.
  const bool directory = !saving && flag_argument(args, "directory");
  const GtkFileChooserAction action = saving      ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                  : GTK_FILE_CHOOSER_ACTION_OPEN;
  const std::string title = text_argument(args, "title");
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(title.c_str(), state.main_window, action, nullptr, nullptr);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  // The answer is a local path, which a remote location might not have.
  gtk_file_chooser_set_local_only(chooser, TRUE);
  if (saving) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  if (!directory) add_filters(chooser, args);
  const std::string default_path = text_argument(args, "defaultPath");
  // A folder chooser left to itself opens on "Recent", which lists no folders.
  apply_default_path(chooser, default_path.empty() && directory ? g_get_home_dir() : default_path, saving);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  // From here the response callback owns the pending object, and the reply moves with it.
  g_signal_connect(dialog, "response", G_CALLBACK(on_file_chosen), new PendingChoice{std::move(reply)});
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

struct PendingMessage {
  Reply reply;
  std::vector<std::string> labels;
};

// The response is an index into the labels, and the page gets the label's text back. Two buttons
// with the same label therefore give the same answer.
void on_message_answered(GtkDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<PendingMessage> pending(static_cast<PendingMessage*>(data));
  gtk_widget_destroy(GTK_WIDGET(dialog));
  // Closing the box without a button (Escape, the window's close) answers null.
  if (response >= 0 && static_cast<std::size_t>(response) < pending->labels.size()) {
    pending->reply(OrderedJson(pending->labels[static_cast<std::size_t>(response)]));
  } else {
    pending->reply(OrderedJson(nullptr));
  }
}

// An unknown or missing kind shows as information.
GtkMessageType message_type(const std::string& kind) {
  if (kind == "warning") return GTK_MESSAGE_WARNING;
  if (kind == "error") return GTK_MESSAGE_ERROR;
  return GTK_MESSAGE_INFO;
}

void show_message(ShellState& state, const Json& args, Reply reply) {
  auto pending = std::make_unique<PendingMessage>();
  pending->reply = std::move(reply);
  if (const auto buttons = args.find("buttons"); buttons != args.end() && buttons->is_array()) {
    for (const auto& label : *buttons) {
      if (label.is_string()) pending->labels.push_back(label.get<std::string>());
    }
  }
  // The box is created without buttons of its own, so an empty list would leave nothing to press.
  if (pending->labels.empty()) pending->labels.emplace_back("OK");
  const std::string message = text_argument(args, "message");
  // The message is passed as an argument to "%s", not as the format, so a percent sign in it, as
  // in "50% done", stays text.
  GtkWidget* dialog = gtk_message_dialog_new(state.main_window, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             message_type(text_argument(args, "kind")), GTK_BUTTONS_NONE, "%s",
                                             message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), text_argument(args, "title").c_str());
  for (std::size_t i = 0; i < pending->labels.size(); ++i) {
    // The index serves as the response id. GTK's own ids are negative, so they can't be mistaken
    // for a button: with "Keep" and "Delete", the second gives 1, and closing the window gives -4.
    gtk_dialog_add_button(GTK_DIALOG(dialog), pending->labels[i].c_str(), static_cast<gint>(i));
  }
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), 0);
  // Ownership passes to the callback here; pending is null afterwards, so the labels must be used
  // before this line.
  g_signal_connect(dialog, "response", G_CALLBACK(on_message_answered), pending.release());
  gtk_widget_show(dialog);
}

// The folder itself when the item can't be shown selected in it.
void open_containing_folder(const std::string& path) {
  // Both branches return a newly allocated string, so the holder can free either one.
  GCharPtr folder(g_file_test(path.c_str(), G_FILE_TEST_IS_DIR) ? g_strdup(path.c_str())
                                                                 : g_path_get_dirname(path.c_str()));
  GCharPtr uri(g_filename_to_uri(folder.get(), nullptr, nullptr));
  if (uri) g_app_info_launch_default_for_uri(uri.get(), nullptr, nullptr);
}

// Keeps a copy of the path for the fallback, since reveal has returned by the time the call ends.
struct PendingReveal {
  std::string path;
};

// A null answer means the call failed, for instance because no file manager provides the service
// or the time ran out; the folder is then opened instead.
void on_shown(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingReveal> pending(static_cast<PendingReveal*>(data));
  GError* raw_error = nullptr;
  GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw_error);
  GErrorPtr error(raw_error);
  if (answer != nullptr) {
    g_variant_unref(answer);
  } else {
    open_containing_folder(pending->path);
  }
}

// Asks the desktop's file manager to show the item selected in its folder.
void reveal(ShellState& state, const Json& args, Reply reply) {
  const std::string path = text_argument(args, "path");
  // A relative path is refused, as it would depend on the process's working directory and can't be
  // made into a file URI.
  if (path.empty() || !g_path_is_absolute(path.c_str()) || !g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
    return reply(std::unexpected(std::string("There is nothing to show at that path.")));
  }
  if (state.options.automation) {
    // Under a WebDriver nothing is launched: the request is written down instead.
    std::fprintf(stderr, "Tickwell automation: reveal %s\n", path.c_str());
    std::fflush(stderr);
    return reply(OrderedJson(nullptr));
  }
  GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr || !uri) {
    if (bus != nullptr) g_object_unref(bus);
    open_containing_folder(path);
    return reply(OrderedJson(nullptr));
  }
  // The "^as" in the call's format reads a null-terminated array, hence the closing nullptr.
  const gchar* uris[] = {uri.get(), nullptr};
  g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, on_shown, new PendingReveal{path});
  g_object_unref(bus);  // the call keeps its own reference
  // Replies before the file manager has answered, so null means that the request was made, not
  // that the item was shown.
  reply(OrderedJson(nullptr));
}

}  // namespace

// The handlers hold the state by reference and are stored inside it, so the state must not be
// moved once they are registered.
void register_dialog_services(ShellState& state) {
  auto& services = state.services.deferred;
  services["dialog:open"] = [&state](const Json& args, Reply reply) { choose_file(state, args, std::move(reply), false); };
  services["dialog:save"] = [&state](const Json& args, Reply reply) { choose_file(state, args, std::move(reply), true); };
  services["dialog:message"] = [&state](const Json& args, Reply reply) { show_message(state, args, std::move(reply)); };
  services["opener:reveal-item-in-dir"] = [&state](const Json& args, Reply reply) {
    reveal(state, args, std::move(reply));
  };
}

}  // namespace tickwell::shell
