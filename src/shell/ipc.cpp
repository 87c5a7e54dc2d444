#include "shell/ipc.h"

#include <atomic>
#include <utility>

#include "config/app_config.h"
#include "shell/grants.h"
#include "shell/heap.h"
#include "shell/main_thread.h"
#include "shell/page_bridge.h"
#include "shell/uri_scheme.h"
#include "skills/json_codec.h"

namespace corvantis::shell {

using nlohmann::json;

std::string to_json_text(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string answer_text(corvantis::Result<ReplyValue> result) {
  using Envelope = nlohmann::ordered_json;
  if (!result) return to_json_text(Envelope{{"ok", false}, {"error", result.error()}});
  if (const auto* raw = std::get_if<RawJson>(&*result)) {
    static constexpr std::string_view kHead = R"({"ok":true,"value":)";
    std::string text;
    text.reserve(kHead.size() + raw->text->size() + 1);
    text.append(kHead).append(*raw->text).push_back('}');
    return text;
  }
  auto value = std::get<nlohmann::ordered_json>(std::move(result).value());
  return to_json_text(Envelope{{"ok", true}, {"value", std::move(value)}});
}

corvantis::Result<ParsedCall> parse_call(std::string_view text) {
  // Each argument is read on its own: one that cannot be read (a key given
  // twice, a lone surrogate, a number beyond range) is refused by the command
  // that reads it, with that command's text, and spoils nothing else.
  auto parsed = corvantis::parse_json_isolating(text, 2);
  if (!parsed || !parsed->is_object()) return corvantis::err("malformed call from the page");
  json message = std::move(parsed).value();
  const auto cmd = message.find("cmd");
  if (cmd == message.end() || !cmd->is_string()) return corvantis::err("malformed call from the page: no command name");
  if (const auto bytes = message.find("bytes"); bytes != message.end()) {
    std::vector<std::uint8_t> body;
    if (!bytes->is_array()) return corvantis::err("malformed call from the page: bytes");
    for (const auto& b : *bytes) {
      if (!b.is_number_unsigned() || b.get<std::uint64_t>() > 255) return corvantis::err("malformed call from the page: bytes");
      body.push_back(static_cast<std::uint8_t>(b.get<std::uint64_t>()));
    }
    return ParsedCall{cmd->get<std::string>(), std::move(body)};
  }
  json args = json::object();
  if (const auto a = message.find("args"); a != message.end()) args = std::move(*a);
  return ParsedCall{cmd->get<std::string>(), std::move(args)};
}

namespace {

// One pending answer to the page. Answered once, on the main loop; if every
// copy of the reply is dropped unanswered the page still gets a rejection
// instead of a promise that never settles. The WebKit objects are touched on
// the main loop only: the answer is given there (at once when it is made
// there, else posted), and the final release is posted after it.
class PageAnswer {
 public:
  PageAnswer(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  ~PageAnswer() {
    if (!answered_.exchange(true)) send(answer_text(corvantis::err("the call ended without a reply")));
    post_to_main([reply = reply_, context = context_] {
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }
  void answer(corvantis::Result<ReplyValue> result) {
    if (answered_.exchange(true)) return;
    send(answer_text(std::move(result)));
  }

 private:
  void send(std::string text) const {
    auto deliver = [reply = reply_, context = context_, text = std::move(text)]() mutable {
      JSCValue* value = jsc_value_new_string(context, text.c_str());
      webkit_script_message_reply_return_value(reply, value);
      g_object_unref(value);
      // A scan of ten thousand skills leaves tens of megabytes of freed
      // records, JSON and text behind; the answer's own text goes first.
      std::string().swap(text);
      return_free_heap();
    };
    // A command answered on the main loop goes out at once: posted, it would
    // wait behind every call the page sent with it (a scan's rows behind the
    // diagnosis and the watcher's set-up). From other threads it is posted.
    if (g_main_context_is_owner(g_main_context_default())) deliver();
    else post_to_main(std::move(deliver));
  }

  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::atomic<bool> answered_{false};
};

}  // namespace

IpcRouter::IpcRouter(WindowHost& host, CommandHandler commands, std::vector<std::unique_ptr<Service>> services)
    : host_(host), commands_(std::move(commands)) {
  for (auto& s : services) {
    std::string name(s->name());
    services_.emplace(std::move(name), std::move(s));
  }
}

void IpcRouter::attach(WebKitUserContentManager* manager) {
  const std::string handler(kMessageHandler);
  g_signal_connect(manager, ("script-message-with-reply-received::" + handler).c_str(),
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                  gpointer data) -> gboolean {
                     auto* self = static_cast<IpcRouter*>(data);
                     auto answer = std::make_shared<PageAnswer>(reply, jsc_value_get_context(value));
                     Reply to_page = [answer](corvantis::Result<ReplyValue> r) { answer->answer(std::move(r)); };
                     const char* uri = webkit_web_view_get_uri(self->host_.view);
                     if (!uri || !is_app_uri(uri)) {
                       to_page(corvantis::err("Commands are answered only for the application's own page"));
                       return TRUE;
                     }
                     gchar* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
                     auto call = parse_call(text ? text : "");
                     g_free(text);
                     if (!call) to_page(corvantis::err(call.error()));
                     else self->route(config::kMainWindow.label, std::move(call).value(), std::move(to_page));
                     return TRUE;
                   }),
                   this);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler.c_str(), nullptr);
}

void IpcRouter::route(std::string_view window_label, ParsedCall call, Reply reply) {
  const std::string& name = call.name;
  if (!is_service_call(name)) {
    if (!commands_ || !commands_(name, std::move(call.payload), reply)) {
      reply(corvantis::err("Command " + name + " not found"));
    }
    return;
  }
  if (!is_granted(window_label, name)) {
    reply(corvantis::err(acl_refusal(name)));
    return;
  }
  const auto [service_name, operation] = split_service_name(name);
  const auto service = services_.find(service_name);
  static const json kNoArgs = json::object();
  const json* args = std::get_if<json>(&call.payload);
  if (!args || !args->is_object()) args = &kNoArgs;
  if (service == services_.end() || !service->second->call({operation, *args, host_, reply})) {
    reply(corvantis::err("Command " + name + " not found"));
  }
}

}  // namespace corvantis::shell
