// Start-up of the application: registers the opener and dialog services,
// installs the command dispatcher, builds the compiled-in context on its own
// start-up thread, then runs the GUI loop until the window closes. The
// process ends inside: status 0 when the window is closed, 101 with a report
// on standard error when start-up fails.
#pragma once

namespace corvantis_lib {

enum class Automation : bool { Off, On };

// Never returns. `automation` is On only in builds made for WebDriver tests.
[[noreturn]] void run(Automation automation = Automation::Off);

}  // namespace corvantis_lib
