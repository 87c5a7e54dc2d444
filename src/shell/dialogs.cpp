// The native dialog service: open (files or folders), save and message boxes.
// Pickers are GtkFileChooserNative, so a desktop portal shows them where one
// runs. A cancelled picker answers null; a chosen one its path, or a list of
// paths when `multiple` is set.
#include <utility>

#include "shell/service.h"

namespace corvantis::shell {
namespace {

using nlohmann::json;

// An absent or non-string value gives an empty text, which callers treat as "not given".
std::string optional_text(const json& args, std::string_view key) {
  const auto it = args.find(key);
  return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Each object in "filters" becomes one named filter, and non-object entries are skipped.
// {"name":"Images","extensions":["png","jpg"]} gives patterns "*.png" and "*.jpg". A filter
// without string extensions is still added.
void add_filters(GtkFileChooser* chooser, const json& args) {
  const auto it = args.find("filters");
  if (it == args.end() || !it->is_array()) return;
  for (const auto& f : *it) {
    if (!f.is_object()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, optional_text(f, "name").c_str());
    if (const auto ext = f.find("extensions"); ext != f.end() && ext->is_array()) {
      for (const auto& e : *ext) {
        if (e.is_string()) gtk_file_filter_add_pattern(filter, ("*." + e.get<std::string>()).c_str());
      }
    }
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

json chosen_paths(GtkFileChooser* chooser, bool multiple) {
  // The list and each filename are newly allocated. Each name is copied into JSON before it is
  // freed.
  GSList* files = gtk_file_chooser_get_filenames(chooser);
  json out = json::array();
  for (GSList* f = files; f; f = f->next) {
    out.push_back(static_cast<const char*>(f->data));
    g_free(f->data);
  }
  g_slist_free(files);
  // With `multiple`, the reply is always an array, possibly empty. Otherwise it is the first path,
  // or null when none came back.
  if (multiple) return out;
  return out.empty() ? json(nullptr) : out.front();
}

// Heap state owned by the signal connection, so it outlives run_picker and is deleted by the
// destroy notify.
struct PickerState {
  Reply reply;
  bool multiple;
};

void run_picker(GtkWindow* parent, GtkFileChooserAction action, const json& args, Reply reply) {
  // Save dialogs never allow multiple selection, whatever the page asks.
  const bool multiple = flag_arg(args, "multiple") && action != GTK_FILE_CHOOSER_ACTION_SAVE;
  std::string title = optional_text(args, "title");
  // An empty title is passed as null, not as an empty text.
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(title.empty() ? nullptr : title.c_str(), parent,
                                                             action, nullptr, nullptr);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  if (action == GTK_FILE_CHOOSER_ACTION_SAVE) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  // A defaultPath that is an existing folder opens there. For save, any other path is split, so
  // "/home/u/notes.txt" opens "/home/u" and proposes "notes.txt". For open, it preselects that
  // file.
  if (const auto start = optional_text(args, "defaultPath"); !start.empty()) {
    if (g_file_test(start.c_str(), G_FILE_TEST_IS_DIR)) {
      gtk_file_chooser_set_current_folder(chooser, start.c_str());
    } else if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
      gchar* dir = g_path_get_dirname(start.c_str());
      gchar* base = g_path_get_basename(start.c_str());
      gtk_file_chooser_set_current_folder(chooser, dir);
      gtk_file_chooser_set_current_name(chooser, base);
      g_free(dir);
      g_free(base);
    } else {
      gtk_file_chooser_set_filename(chooser, start.c_str());
    }
  }
  add_filters(chooser, args);
  g_signal_connect_data(
      dialog, "response",
      G_CALLBACK(+[](GtkNativeDialog* d, gint response, gpointer data) {
        auto* state = static_cast<PickerState*>(data);
        // Any response but accept, such as cancel or a closed portal, answers null.
        state->reply(response == GTK_RESPONSE_ACCEPT ? chosen_paths(GTK_FILE_CHOOSER(d), state->multiple)
                                                     : json(nullptr));
        g_object_unref(d);  // ends the dialog and, through the destroy notify, the state
      }),
      new PickerState{std::move(reply), multiple},
      [](gpointer data, GClosure*) { delete static_cast<PickerState*>(data); }, GConnectFlags{});
  // Modal over the parent window. run_picker returns before any response, and the page is answered
  // later from the handler.
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void show_message(GtkWindow* parent, const json& args, Reply reply) {
  const auto kind = optional_text(args, "kind");
  // A missing or unknown kind gives an information box.
  const GtkMessageType type = kind == "error"     ? GTK_MESSAGE_ERROR
                              : kind == "warning" ? GTK_MESSAGE_WARNING
                                                  : GTK_MESSAGE_INFO;
  // The message goes through "%s", so a "%" in the page's text is never read as a format
  // directive.
  GtkWidget* dialog = gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
                                             GTK_BUTTONS_OK, "%s", optional_text(args, "message").c_str());
  if (const auto title = optional_text(args, "title"); !title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  g_signal_connect_data(
      dialog, "response",
      G_CALLBACK(+[](GtkDialog* d, gint, gpointer data) {
        (*static_cast<Reply*>(data))(json(nullptr));
        gtk_widget_destroy(GTK_WIDGET(d));
      }),
      new Reply(std::move(reply)), [](gpointer data, GClosure*) { delete static_cast<Reply*>(data); },
      GConnectFlags{});
  gtk_widget_show(dialog);
}

class DialogService : public Service {
 public:
  std::string_view name() const override { return "dialog"; }
  bool call(ServiceCall c) override {
    // "directory" switches the open picker to folder selection. The reply is moved into the dialog
    // and called only on its response.
    if (c.operation == "open") {
      run_picker(c.host.window,
                 flag_arg(c.args, "directory") ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
                 c.args, std::move(c.reply));
    } else if (c.operation == "save") {
      run_picker(c.host.window, GTK_FILE_CHOOSER_ACTION_SAVE, c.args, std::move(c.reply));
    } else if (c.operation == "message") {
      show_message(c.host.window, c.args, std::move(c.reply));
    } else {
      return false;
    }
    return true;
  }
};

}  // namespace

// Each call builds a new, stateless service.
std::unique_ptr<Service> make_dialog_service() { return std::make_unique<DialogService>(); }

}  // namespace corvantis::shell
