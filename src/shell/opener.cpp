// The opener service: URLs within the scope go to the desktop's default
// application; reveal asks the file manager over D-Bus (FileManager1) and falls
// back to opening the parent folder; open_path opens a file or folder with its
// default application, but only inside the authorised skill roots, so the page
// can open a skill's files and nothing else.
#include <filesystem>
#include <utility>
#include <vector>

#include "shell/grants.h"
#include "shell/service.h"
#include "skills/custom_folders.h"
#include "skills/path_guard.h"

namespace corvantis::shell {
namespace {

using nlohmann::json;

// Returns the GError's message and frees the error, so no caller has to do that itself; a null
// error gives "unknown error".
std::string take_error(GError* error) {
  std::string text = error ? error->message : "unknown error";
  g_clear_error(&error);
  return text;
}

// Launches the default handler of `uri`; replies when the launch is done.
void launch_uri(const std::string& uri, Reply reply) {
  // The Reply is moved to the heap because the async callback can only carry one raw pointer. The
  // callback replies exactly once: null on success, or the launch error's text on failure.
  g_app_info_launch_default_for_uri_async(
      uri.c_str(), nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        // Taking back ownership here frees the heap Reply on both the success and the failure
        // branch.
        std::unique_ptr<Reply> reply(static_cast<Reply*>(data));
        GError* error = nullptr;
        if (g_app_info_launch_default_for_uri_finish(result, &error)) (*reply)(json(nullptr));
        else (*reply)(corvantis::err("cannot open: " + take_error(error)));
      },
      new Reply(std::move(reply)));
}

// Returns an empty string when GLib cannot convert the path, for example when the path is
// relative.
std::string file_uri(const std::filesystem::path& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string out = uri ? uri : "";
  g_free(uri);
  return out;
}

// Keeps the paths and the reply together, so both survive as the D-Bus callback's single user-data
// pointer.
struct RevealRequest {
  std::vector<std::filesystem::path> paths;
  Reply reply;
};

void reveal_in_parent(RevealRequest& request) {
  const auto parent = request.paths.front().parent_path();
  launch_uri(file_uri(parent.empty() ? request.paths.front() : parent), std::move(request.reply));
}

// Asks the file manager's `ShowItems` to select every path, with an empty startup id. A missing
// session bus or a failed call falls back to opening the first path's folder.
void reveal(RevealRequest request) {
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  for (const auto& p : request.paths) g_variant_builder_add(&uris, "s", file_uri(p).c_str());
  // Errors from getting the bus are not collected; only a null connection is checked, and then the
  // builder has to be cleared by hand because nothing consumed it.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) {
    g_variant_builder_clear(&uris);
    reveal_in_parent(request);
    return;
  }
  // The call waits at most 5000 ms for the file manager, and then it fails into the fallback.
  g_dbus_connection_call(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
      "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // Ownership of the request is taken back here, so both outcomes free it.
        std::unique_ptr<RevealRequest> request(static_cast<RevealRequest*>(data));
        GError* error = nullptr;
        GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (answer) {
          g_variant_unref(answer);
          request->reply(json(nullptr));
        } else {
          g_clear_error(&error);  // no file manager service: open the folder instead
          reveal_in_parent(*request);
        }
      },
      new RevealRequest(std::move(request)));
  g_object_unref(bus);
}

// Dispatches on the operation name. Each handled branch replies exactly once, and an unknown
// operation returns false without touching the reply.
class OpenerService : public Service {
 public:
  std::string_view name() const override { return "opener"; }
  bool call(ServiceCall c) override {
    if (c.operation == "open_url") {
      // The URL must pass `url_in_opener_scope` before anything is launched.
      auto url = text_arg(c.args, "url");
      if (!url) c.reply(corvantis::err(url.error()));
      else if (!url_in_opener_scope(*url)) c.reply(corvantis::err("URL not allowed by the opener scope: " + *url));
      else launch_uri(*url, std::move(c.reply));
    } else if (c.operation == "reveal") {
      auto paths = reveal_paths(c.args);
      if (!paths) c.reply(corvantis::err(paths.error()));
      else reveal({std::move(paths).value(), std::move(c.reply)});
    } else if (c.operation == "open_path") {
      // The path must be absolute, and `path_within` must place it inside the host application's
      // `authorized_roots`; only then is it opened as a file URI.
      auto path = text_arg(c.args, "path");
      if (!path) c.reply(corvantis::err(path.error()));
      else if (!std::filesystem::path(*path).is_absolute() ||
               !corvantis::path_within(*path, corvantis::authorized_roots(*c.host.app)))
        c.reply(corvantis::err("Path not allowed: " + *path));
      else launch_uri(file_uri(*path), std::move(c.reply));
    } else {
      // Unknown operation: the reply is left untouched for the caller.
      return false;
    }
    return true;
  }

 private:
  // `paths` (a list) or `path` (one); each must exist.
  static corvantis::Result<std::vector<std::filesystem::path>> reveal_paths(const json& args) {
    // `paths` wins whenever it is an array. A `paths` that is not an array falls through to
    // `path`, and a failure from `path` is not reported on its own.
    std::vector<std::filesystem::path> out;
    if (const auto it = args.find("paths"); it != args.end() && it->is_array()) {
      for (const auto& p : *it) {
        if (!p.is_string()) return corvantis::err("invalid `paths`: a list of texts is required");
        out.emplace_back(p.get<std::string>());
      }
    } else if (auto one = text_arg(args, "path")) {
      out.emplace_back(*one);
    }
    // A missing key or an empty `paths` array both end here.
    if (out.empty()) return corvantis::err("missing `paths`: a list of texts is required");
    // Each path must be absolute, must not be refused by `names_no_file`, and must exist. `exists`
    // takes an error_code, so an unreadable location counts as missing instead of throwing.
    for (const auto& p : out) {
      std::error_code ec;
      if (!p.is_absolute() || corvantis::names_no_file(p) || !std::filesystem::exists(p, ec)) {
        return corvantis::err("path does not exist: " + p.string());
      }
    }
    return out;
  }
};

}  // namespace

// Not one of the core services; the start-up registers it through `ShellBuilder::plugin`.
std::unique_ptr<Service> make_opener_service() { return std::make_unique<OpenerService>(); }

}  // namespace corvantis::shell
