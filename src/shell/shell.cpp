/*
 * Builds and runs the single web-view window. `ShellBuilder::build` checks for a display and the
 * page assets, and creates a web context whose data lives under the identifier. It also registers
 * the app scheme, and it prepares a content manager that injects the bridge script only into
 * app-origin top frames. It then routes calls through an IpcRouter that holds the five core
 * services first, followed by the plugins. `Shell::run` needs that prepared state: it creates the
 * window and the view from the same context and content manager, guards navigation, loads the
 * start page, and blocks in `gtk_main` until the window is destroyed.
 */
#include "shell/shell.h"

#include <string>

#include "shell/heap.h"
#include "shell/ipc.h"
#include "shell/navigation.h"
#include "shell/page_bridge.h"
#include "shell/uri_scheme.h"

namespace corvantis::shell {
namespace {

// The web view's own data (local storage, caches) under folders named by the
// identifier, beside the application's own configuration and cache.
WebKitWebsiteDataManager* make_data_manager(std::string_view identifier) {
  // Copied so that the identifier is null-terminated for GLib.
  const std::string id(identifier);
  gchar* data = g_build_filename(g_get_user_data_dir(), id.c_str(), nullptr);
  gchar* cache = g_build_filename(g_get_user_cache_dir(), id.c_str(), "webkit", nullptr);
  // For the identifier `x.y`, data goes under the user data directory (by default
  // `~/.local/share/x.y`) and the cache under `~/.cache/x.y/webkit`.
  auto* manager = WEBKIT_WEBSITE_DATA_MANAGER(
      g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data, "base-cache-directory", cache, nullptr));
  g_free(data);
  g_free(cache);
  return manager;
}

// The icon is used only when it is exactly 32×32 RGBA, which is 4096 bytes; anything else is
// silently ignored. The pixbuf borrows the bytes without a free function, so they must stay valid
// while the window may use the icon.
void set_window_icon(GtkWindow* window, std::span<const unsigned char> rgba) {
  if (rgba.size() != 32 * 32 * 4) return;
  GdkPixbuf* icon = gdk_pixbuf_new_from_data(rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, 32, 32, 32 * 4, nullptr, nullptr);
  gtk_window_set_icon(window, icon);
  g_object_unref(icon);
}

}  // namespace

Shell::Shell(AppContext context, Automation automation, std::shared_ptr<ShellAppHandle> app)
    : context_(context), automation_(automation), app_(std::move(app)) {
  // Services reach the application handle, for example its authorised roots, through `host_`.
  host_.app = app_;
}

Shell::~Shell() = default;  // the process ends without clean-up; see run()

int Shell::run() {
  const auto& config = context_.window;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  host_.window = GTK_WINDOW(window);
  // The title is copied because the config value may not be null-terminated.
  gtk_window_set_title(host_.window, std::string(config.title).c_str());
  gtk_window_set_default_size(host_.window, config.width, config.height);
  // Only the minimum size is set; the other hint fields stay zero and are ignored through
  // GDK_HINT_MIN_SIZE.
  GdkGeometry hints{};
  hints.min_width = config.min_width;
  hints.min_height = config.min_height;
  gtk_window_set_geometry_hints(host_.window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(host_.window, config.resizable);
  gtk_window_set_decorated(host_.window, config.decorated);
  if (config.centred) gtk_window_set_position(host_.window, GTK_WIN_POS_CENTER);
  set_window_icon(host_.window, context_.window_icon);
  if (config.maximized) gtk_window_maximize(host_.window);
  // Destroying the window ends `gtk_main`, which makes `run` return 0.
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  // The view shares the context and the content manager from `build`, so it gets the app scheme,
  // the bridge script and the IPC handler.
  host_.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager",
                                            content_, "is-controlled-by-automation",
                                            automation_ == Automation::On, nullptr));
  // Navigation is guarded before any URI is loaded.
  guard_navigation(host_.view);
  // window.close() from the page, or the automation closing its window.
  g_signal_connect_swapped(host_.view, "close", G_CALLBACK(gtk_widget_destroy), window);
  // Remember the latest press: starting a window move needs its position and time.
  g_signal_connect(host_.view, "button-press-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventButton* event, gpointer data) -> gboolean {
                     // The handler returns FALSE, so the press still reaches the page. It writes
                     // into `host_.last_press`, which lives as long as the Shell.
                     auto* press = static_cast<WindowHost::Press*>(data);
                     press->button = static_cast<int>(event->button);
                     press->root_x = static_cast<int>(event->x_root);
                     press->root_y = static_cast<int>(event->y_root);
                     press->time = event->time;
                     return FALSE;
                   }),
                   &host_.last_press);
  app_->attach(host_.view);
  if (automation_ == Automation::On) {
    // When an automation session asks for a new web view, it is handed this existing view, so
    // automation drives this window instead of opening another one.
    g_signal_connect(web_context_, "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer view) {
                       g_signal_connect(session, "create-web-view",
                                        G_CALLBACK(+[](WebKitAutomationSession*, gpointer v) { return v; }), view);
                     }),
                     host_.view);
  }

  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(host_.view));
  const std::string start = std::string(kOrigin) + "/" +
                            (config.start_page == "index.html" ? std::string() : std::string(config.start_page));
  webkit_web_view_load_uri(host_.view, start.c_str());
  gtk_widget_show_all(window);
  gtk_window_present(host_.window);
  gtk_widget_grab_focus(GTK_WIDGET(host_.view));
  // Blocks here until the window's destroy signal quits the loop.
  gtk_main();
  return 0;
}

// The heap arenas are limited in the constructor, before `build` initialises GTK.
ShellBuilder::ShellBuilder() : app_(std::make_shared<ShellAppHandle>()) { limit_heap_arenas(); }

ShellBuilder& ShellBuilder::plugin(std::unique_ptr<Service> service) {
  services_.push_back(std::move(service));
  return *this;
}

ShellBuilder& ShellBuilder::command_handler(CommandHandler handler) {
  handler_ = std::move(handler);
  return *this;
}

corvantis::Result<std::unique_ptr<Shell>> ShellBuilder::build(AppContext context, Automation automation) {
  // Fails when no display can be opened; nothing has been created yet at this point.
  if (!gtk_init_check(nullptr, nullptr)) return corvantis::err("cannot open the display");
  if (!context.assets) return corvantis::err("the application context has no page");
  // The constructor is private, so only the builder, as a friend, creates a Shell.
  std::unique_ptr<Shell> shell(new Shell(context, automation, app_));

  WebKitWebsiteDataManager* data = make_data_manager(context.identifier);
  shell->web_context_ = webkit_web_context_new_with_website_data_manager(data);
  // The web context keeps its own reference to the data manager, so the local reference can be
  // dropped.
  g_object_unref(data);
  if (automation == Automation::On) webkit_web_context_set_automation_allowed(shell->web_context_, TRUE);
  // The scheme handler keeps a pointer to `*context.assets`, so the asset table must outlive the
  // web context.
  register_app_scheme(shell->web_context_, *context.assets);

  shell->content_ = webkit_user_content_manager_new();
  const std::string allow = std::string(kOrigin) + "/*";
  const char* allow_list[] = {allow.c_str(), nullptr};
  WebKitUserScript* bridge =
      webkit_user_script_new(std::string(page_bridge_script()).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(shell->content_, bridge);
  webkit_user_script_unref(bridge);

  // The core services come first and the plugins after them. `services_` and `handler_` are
  // consumed, so a second `build` would get only the core services and a moved-from handler.
  std::vector<std::unique_ptr<Service>> services;
  services.push_back(make_app_service());
  services.push_back(make_path_service());
  services.push_back(make_event_service());
  services.push_back(make_window_service());
  services.push_back(make_webview_service());
  for (auto& s : services_) services.push_back(std::move(s));
  services_.clear();
  // The router holds `host_` by reference; the Shell owns both the router and `host_`.
  shell->ipc_ = std::make_unique<IpcRouter>(shell->host_, std::move(handler_), std::move(services));
  shell->ipc_->attach(shell->content_);
  return shell;
}

}  // namespace corvantis::shell
