// The shell's own services: application identity, folders, event
// subscriptions, the window and the web view.
#include <atomic>

#include "config/app_config.h"
#include "shell/service.h"

namespace corvantis::shell {

using nlohmann::json;

// Absent keys and non-string values, such as numbers, are both refused with the key named. Nothing
// is converted.
corvantis::Result<std::string> text_arg(const json& args, std::string_view key) {
  const auto it = args.find(key);
  if (it == args.end() || !it->is_string()) {
    return corvantis::err("missing or invalid `" + std::string(key) + "`: a text is required");
  }
  return it->get<std::string>();
}

// A missing key, a non-boolean value such as "true" as text, and false all give false.
bool flag_arg(const json& args, std::string_view key) {
  const auto it = args.find(key);
  return it != args.end() && it->is_boolean() && it->get<bool>();
}

namespace {

// GTK and WebKit getters may return null. Null maps to JSON null, because a json cannot be built
// from a null pointer.
json text_or_null(const char* s) { return s ? json(s) : json(nullptr); }

class AppService : public Service {
 public:
  std::string_view name() const override { return "app"; }
  // An unknown operation returns false without replying, so the router answers "not found". A true
  // return always comes with exactly one reply.
  bool call(ServiceCall c) override {
    if (c.operation == "name") c.reply(json(config::kProductName));
    else if (c.operation == "version") c.reply(json(config::kVersion));
    else if (c.operation == "identifier") c.reply(json(config::kIdentifier));
    else return false;
    return true;
  }
};

class PathService : public Service {
 public:
  std::string_view name() const override { return "path"; }
  bool call(ServiceCall c) override {
    // The placeholder error is never sent. Each handled branch overwrites it, and the unmatched
    // branch returns before it is read.
    corvantis::Result<std::filesystem::path> dir = corvantis::err("");
    if (c.operation == "app_config_dir") dir = c.host.app->config_dir();
    else if (c.operation == "app_cache_dir") dir = c.host.app->cache_dir();
    else if (c.operation == "home_dir") dir = std::filesystem::path(g_get_home_dir());
    else return false;
    if (dir) c.reply(json(dir->string()));
    else c.reply(corvantis::err(dir.error()));
    return true;
  }
};

// Delivery happens in the page's bridge, which keeps the handlers; the
// service hands out subscription ids so that listening passes the grants.
class EventService : public Service {
 public:
  std::string_view name() const override { return "event"; }
  bool call(ServiceCall c) override {
    // The event name must be a text, but it is not stored. The id is only a counter value.
    if (c.operation == "listen") {
      auto event = text_arg(c.args, "event");
      if (!event) c.reply(corvantis::err(event.error()));
      else c.reply(json(next_id_++));
    } else if (c.operation == "unlisten") {
      // Nothing is stored per subscription, so any unlisten simply succeeds with null.
      c.reply(json(nullptr));
    } else {
      return false;
    }
    return true;
  }

 private:
  std::atomic<std::uint64_t> next_id_{1};
};

class WindowService : public Service {
 public:
  std::string_view name() const override { return "window"; }
  // Action operations fall through to the shared null reply at the end. Query operations reply
  // with their value and return early.
  bool call(ServiceCall c) override {
    GtkWindow* w = c.host.window;
    const auto op = c.operation;
    if (op == "close") {
      gtk_window_close(w);
    } else if (op == "minimize") {
      gtk_window_iconify(w);
    } else if (op == "toggle_maximize") {
      if (gtk_window_is_maximized(w)) gtk_window_unmaximize(w);
      else gtk_window_maximize(w);
    } else if (op == "start_dragging") {
      const auto& p = c.host.last_press;
      // GTK needs the press's button, root coordinates and timestamp to start a move. The host's
      // last recorded press supplies them.
      gtk_window_begin_move_drag(w, p.button, p.root_x, p.root_y, p.time);
    } else if (op == "title") {
      c.reply(text_or_null(gtk_window_get_title(w)));
      return true;
    } else if (op == "is_maximized") {
      c.reply(json(static_cast<bool>(gtk_window_is_maximized(w))));
      return true;
    } else if (op == "is_minimized") {
      GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w));
      // Before the window is realized there is no GdkWindow, and the answer is false.
      c.reply(json(gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED)));
      return true;
    } else if (op == "is_focused") {
      c.reply(json(static_cast<bool>(gtk_window_is_active(w))));
      return true;
    } else if (op == "inner_size") {
      // The size is the web view's allocation, not the window's, in GTK logical pixels.
      // scale_factor gives the device multiplier.
      c.reply(json{{"width", gtk_widget_get_allocated_width(GTK_WIDGET(c.host.view))},
                   {"height", gtk_widget_get_allocated_height(GTK_WIDGET(c.host.view))}});
      return true;
    } else if (op == "scale_factor") {
      c.reply(json(gtk_widget_get_scale_factor(GTK_WIDGET(w))));
      return true;
    } else {
      return false;
    }
    c.reply(json(nullptr));
    return true;
  }
};

class WebViewService : public Service {
 public:
  std::string_view name() const override { return "webview"; }
  bool call(ServiceCall c) override {
    // The label comes from the compiled config, not from the view.
    if (c.operation == "label") c.reply(json(config::kMainWindow.label));
    else if (c.operation == "url") c.reply(text_or_null(webkit_web_view_get_uri(c.host.view)));
    else return false;
    return true;
  }
};

}  // namespace

// Each factory returns a new instance, so an EventService's id counter belongs to that instance.
std::unique_ptr<Service> make_app_service() { return std::make_unique<AppService>(); }
std::unique_ptr<Service> make_path_service() { return std::make_unique<PathService>(); }
std::unique_ptr<Service> make_event_service() { return std::make_unique<EventService>(); }
std::unique_ptr<Service> make_window_service() { return std::make_unique<WindowService>(); }
std::unique_ptr<Service> make_webview_service() { return std::make_unique<WebViewService>(); }

}  // namespace corvantis::shell
