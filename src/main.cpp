#include "lib/run.h"

#ifdef CORVANTIS_AUTOMATION
#include <string_view>

// Test builds only: WebKitWebDriver starts the program with --automation.
int main(int argc, char** argv) {
  bool automation = false;
  for (int i = 1; i < argc; ++i) automation = automation || std::string_view(argv[i]) == "--automation";
  corvantis_lib::run(automation ? corvantis_lib::Automation::On : corvantis_lib::Automation::Off);
}
#else
int main() { corvantis_lib::run(); }
#endif
