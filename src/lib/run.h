// Start-up of the application: builds the shell, opens the window and runs
// the GUI loop until the window closes.
#pragma once

namespace corvantis_lib {

// Returns the process exit status: 0 when the window was closed, 101 when the
// shell could not be built or run (a report goes to standard error).
int run();

}  // namespace corvantis_lib
