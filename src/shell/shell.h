// Our web-view shell on GTK 3 + WebKitGTK 4.1: one window showing the
// embedded page, the page's calls routed to the shell services and the
// command handler, and events back to the page. Built with ShellBuilder;
// everything runs on the GUI thread except emit.
#pragma once

#include <memory>
#include <vector>

#include "shell/app_handle.h"
#include "shell/command.h"
#include "shell/context.h"
#include "shell/service.h"

namespace corvantis::shell {

class IpcRouter;

enum class Automation : bool { Off, On };

class Shell {
 public:
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // Creates the window, loads the start page and runs the GUI loop until the
  // window closes. Returns the loop's exit code (0).
  int run();

  std::shared_ptr<ShellAppHandle> app() const { return app_; }

 private:
  friend class ShellBuilder;
  Shell(AppContext context, Automation automation, std::shared_ptr<ShellAppHandle> app);

  AppContext context_;
  Automation automation_;
  std::shared_ptr<ShellAppHandle> app_;
  WindowHost host_;
  WebKitWebContext* web_context_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  std::unique_ptr<IpcRouter> ipc_;
};

class ShellBuilder {
 public:
  ShellBuilder();
  // A service the page reaches as "shell:<name>.<operation>", subject to grants.
  ShellBuilder& plugin(std::unique_ptr<Service> service);
  // The one handler of every call that is not a shell service.
  ShellBuilder& command_handler(CommandHandler handler);
  // The handle that the shell will give the back end (events, folders).
  std::shared_ptr<ShellAppHandle> app() const { return app_; }
  // Connects to the display and prepares the web view's engine; fails when
  // there is no display.
  corvantis::Result<std::unique_ptr<Shell>> build(AppContext context, Automation automation = Automation::Off);

 private:
  std::shared_ptr<ShellAppHandle> app_;
  std::vector<std::unique_ptr<Service>> services_;
  CommandHandler handler_;
};

}  // namespace corvantis::shell
