// The dialog service on a real GTK display: pickers answer null when
// cancelled and the chosen path when accepted; a message box answers once it
// is dismissed. Needs a display (the test run provides a virtual one).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shell/service.h"
#include "support/reply_json.h"
#include "support/temp_home.h"

namespace corvantis::shell {
namespace {

using nlohmann::json;

class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    host_.window = GTK_WINDOW(window_);
  }
  void TearDown() override {
    if (window_) gtk_widget_destroy(window_);
  }

  // Calls one operation, answers the dialog it opens with `response`, and
  // returns the service's reply.
  corvantis::Result<nlohmann::ordered_json> call(std::string_view op, const json& args, int response) {
    std::optional<corvantis::Result<nlohmann::ordered_json>> reply;
    const bool known = service_->call({op, args, host_, [&](corvantis::Result<ReplyValue> r) {
                                         if (r) reply = corvantis::testing::reply_json(std::move(r).value());
                                         else reply = corvantis::err(r.error());
                                       }});
    EXPECT_TRUE(known);
    GtkDialog* dialog = nullptr;
    for (int i = 0; i < 2000 && !dialog; ++i) {
      g_main_context_iteration(nullptr, FALSE);
      GList* windows = gtk_window_list_toplevels();
      for (GList* w = windows; w; w = w->next) {
        if (GTK_IS_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data))) dialog = GTK_DIALOG(w->data);
      }
      g_list_free(windows);
      if (!dialog) g_usleep(1000);
    }
    if (!dialog) return corvantis::err("no dialog appeared");
    // Let the chooser load its folder first, as it has by the time a user clicks.
    for (gint64 until = g_get_monotonic_time() + 300'000; g_get_monotonic_time() < until;) {
      if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
    }
    // Press the dialog's own button, as a user would.
    if (GtkWidget* button = gtk_dialog_get_widget_for_response(dialog, response)) gtk_button_clicked(GTK_BUTTON(button));
    else gtk_dialog_response(dialog, response);
    // The chooser checks the chosen file asynchronously before it answers.
    for (int i = 0; i < 5000 && !reply; ++i) {
      if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
    }
    if (!reply) return corvantis::err("no reply");
    return *reply;
  }

  std::unique_ptr<Service> service_ = make_dialog_service();
  GtkWidget* window_ = nullptr;
  WindowHost host_;
};

TEST_F(Dialogs, ACancelledPickerAnswersNull) {
  auto r = call("open", {{"directory", true}}, GTK_RESPONSE_CANCEL);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(*r, json(nullptr));
}

TEST_F(Dialogs, AnAcceptedSaveDialogAnswersTheChosenPath) {
  corvantis::testing::TempHome home;
  const auto target = (home.path() / "notes.md").string();
  auto r = call("save", {{"defaultPath", target}}, GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(*r, json(target));
}

TEST_F(Dialogs, AMessageBoxAnswersOnceDismissed) {
  auto r = call("message", {{"message", "Pronto"}, {"title", "Corvantis"}, {"kind", "warning"}}, GTK_RESPONSE_OK);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(*r, json(nullptr));
}

TEST_F(Dialogs, HasNoAskOrConfirm) {
  for (const char* op : {"ask", "confirm"}) {
    EXPECT_FALSE(service_->call({op, json::object(), host_, [](corvantis::Result<ReplyValue>) {}})) << op;
  }
}

}  // namespace
}  // namespace corvantis::shell
