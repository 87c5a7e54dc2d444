// The page's calls: one script-message handler with reply. Each call is
// {"cmd", "args"} or {"cmd", "bytes"} as JSON text; the answer is
// {"ok": true, "value"} or {"ok": false, "error"}. Calls are answered only
// while the main frame shows the application's own page, so a page that was
// navigated elsewhere reaches neither the commands nor the services.
// "shell:" names go to a service after the grant check; every other name to
// the command handler, and "Command {name} not found" when it declines.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "shell/command.h"
#include "shell/service.h"

namespace corvantis::shell {

// Compact JSON; invalid UTF-8 in texts becomes U+FFFD instead of failing.
std::string to_json_text(const nlohmann::ordered_json& value);

// The text the page receives for a reply: {"ok":true,"value":...} or
// {"ok":false,"error":...}, a written value copied in as it stands.
std::string answer_text(corvantis::Result<ReplyValue> result);

// A parsed call: the name and the body, or the reason it is malformed. A
// string of the envelope that is not Unicode text (a lone surrogate in the
// name) is read with U+FFFD in its place; an argument that cannot be read is
// carried as a binary value holding the reason (see parse_json_isolating).
struct ParsedCall {
  std::string name;
  Payload payload;
};
corvantis::Result<ParsedCall> parse_call(std::string_view text);

class IpcRouter {
 public:
  IpcRouter(WindowHost& host, CommandHandler commands, std::vector<std::unique_ptr<Service>> services);

  // Registers the message handler on the view's content manager.
  void attach(WebKitUserContentManager* manager);

  // Routes one call as the page would send it (main thread); `reply` is
  // called exactly once.
  void route(std::string_view window_label, ParsedCall call, Reply reply);

 private:
  WindowHost& host_;
  CommandHandler commands_;
  std::map<std::string, std::unique_ptr<Service>, std::less<>> services_;
};

}  // namespace corvantis::shell
