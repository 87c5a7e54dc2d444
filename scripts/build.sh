#!/usr/bin/env bash
# Builds the page and the program into build/ (BUILD_DIR overrides).
# Extra arguments go to the CMake configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"

(cd ui && npm run build --silent)
cmake -S . -B "$BUILD_DIR" -G Ninja "$@" >/dev/null
cmake --build "$BUILD_DIR"
