#include "lib/run.h"

namespace corvantis_lib {

int run() { return 0; }

}  // namespace corvantis_lib
