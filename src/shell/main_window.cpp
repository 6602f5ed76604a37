/*
 * Builds the single application window around a WebKit view and handles its life from then on.
 * create_main_window applies the configuration, restores the saved state, inserts the view made by
 * create_web_view and loads the start page. The window and view pointers kept in ShellState are
 * borrowed from GTK: on_destroy clears them, and showing, hiding or closing first tests for null.
 * Signal handlers and posted tasks hold the ShellState by address, so it must outlive them.
 */
#include "main_window.hpp"

#include <string>

#include "bridge_channel.hpp"
#include "config/app_config.hpp"
#include "content_filter.hpp"
#include "main_thread.hpp"
#include "navigation_policy.hpp"

namespace tickwell::shell {
namespace {

// TRUE keeps the window open. FALSE, also the answer when no close_requested handler is set, lets
// GTK destroy it, which leads to on_destroy.
gboolean on_delete_event(GtkWidget* /*window*/, GdkEvent* /*event*/, gpointer data) {
  auto& state = *static_cast<ShellState*>(data);
  if (!state.builder.close_requested) return FALSE;
  const bool keep = state.builder.close_requested(state.app, config::kMainWindow.label);
  return keep ? TRUE : FALSE;
}

void on_destroy(GtkWidget* /*window*/, gpointer data) {
  auto& state = *static_cast<ShellState*>(data);
  // GTK is disposing of both widgets; a show_main task still queued then finds null and does
  // nothing.
  state.main_view = nullptr;
  state.main_window = nullptr;
  // Only a driver (or the toolkit at the end) destroys the one window: the
  // program ends with it.
  if (gtk_main_level() > 0) gtk_main_quit();
}

void on_load_changed(WebKitWebView* /*view*/, WebKitLoadEvent event, gpointer data) {
  // A new document has none of the old one's subscriptions.
  if (event == WEBKIT_LOAD_COMMITTED) forget_listeners(static_cast<ShellState*>(data)->services.listeners);
}

// A driver ends its session by closing the window.
void on_close_by_driver(WebKitWebView* /*view*/, gpointer data) {
  auto& state = *static_cast<ShellState*>(data);
  if (state.main_window == nullptr) return;
  // Saved while the window still exists. Destroying it directly emits no delete-event, so
  // close_requested is not asked and can't keep the window open.
  save_window_state(state.window_state, state.main_window, config::kMainWindow.label);
  gtk_widget_destroy(GTK_WIDGET(state.main_window));
}

WebKitWebView* create_web_view(ShellState& state) {
  auto content_manager = adopt(webkit_user_content_manager_new());
  install_bridge(content_manager.get(), state);
  install_content_filter(content_manager.get());
  // These properties can be set only at construction, hence g_object_new. The view takes its own
  // reference to the content manager, so the local handle may drop its one on return.
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW,                                    //
                                            "web-context", state.web_context.get(),                 //
                                            "user-content-manager", content_manager.get(),          //
                                            "is-controlled-by-automation", state.options.automation,  //
                                            nullptr));
  // Connected before create_main_window loads anything, so the first navigation passes through the
  // policy too.
  enforce_navigation_policy(view, state.services);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &state);
  if (state.options.automation) g_signal_connect(view, "close", G_CALLBACK(on_close_by_driver), &state);
  return view;
}

}  // namespace

void create_main_window(ShellState& state) {
  if (state.main_window != nullptr) return;
  const auto& config = config::kMainWindow;
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  const std::string title(config.title);
  gtk_window_set_title(window, title.c_str());
  GdkGeometry limits{};
  limits.min_width = config.min_width;
  limits.min_height = config.min_height;
  // Only the minimum size is flagged as set; GTK ignores the zeroed remaining fields.
  gtk_window_set_geometry_hints(window, nullptr, &limits, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(window, config.resizable);
  gtk_window_set_decorated(window, config.decorated);
  gtk_window_set_deletable(window, config.closable);
  gtk_window_set_keep_above(window, config.always_on_top);
  gtk_window_set_skip_taskbar_hint(window, config.skip_taskbar);
  if (config.maximized) gtk_window_maximize(window);
  if (config.fullscreen) gtk_window_fullscreen(window);
  // Size, position (centred on a first start) and state from the last run.
  restore_window_state(state.window_state, window, config.label);

  WebKitWebView* view = create_web_view(state);
  // The container takes over the view's floating reference, so the pointer stored below owns
  // nothing.
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  state.main_window = window;
  state.main_view = view;
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete_event), &state);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), &state);

  const std::string start = std::string(config::kPageOrigin) + "/" + std::string(config.page);
  webkit_web_view_load_uri(view, start.c_str());
  if (config.visible) {
    gtk_widget_show_all(GTK_WIDGET(window));
    if (config.focused) {
      gtk_window_present(window);
      gtk_widget_grab_focus(GTK_WIDGET(view));
    }
  }
}

void show_main(ShellState& state) {
  post_to_main([&state] {
    // Read when the task runs, not when it is posted, as the window may be destroyed in between.
    GtkWindow* window = state.main_window;
    if (window == nullptr) return;
    gtk_window_deiconify(window);
    gtk_widget_show(GTK_WIDGET(window));
    gtk_window_present(window);  // raises it and asks for the keyboard focus
  });
}

void hide_main(ShellState& state) {
  GtkWindow* window = state.main_window;
  if (window == nullptr) return;
  save_window_state(state.window_state, window, config::kMainWindow.label);
  gtk_widget_hide(GTK_WIDGET(window));
}

}  // namespace tickwell::shell
