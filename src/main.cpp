#include "lib/run.h"

int main() { return corvantis_lib::run(); }
