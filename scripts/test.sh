#!/usr/bin/env bash
# Sets everything up, builds and runs every test: the C++ unit tests, the
# page's unit tests, the page in Chromium and the real window driven through
# WebKitWebDriver. GUI parts run under a virtual X server.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

export BUILD_DIR="${BUILD_DIR:-build-test}"
scripts/build.sh -DCORVANTIS_AUTOMATION=ON

echo "== C++ unit tests"
xvfb-run -a ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)"

echo "== page unit tests"
(cd ui && npx vitest run)

if compgen -G "ui/tests/browser/*.test.mjs" >/dev/null; then
  echo "== page in Chromium"
  (cd ui && node --test --test-concurrency=1 tests/browser/)
fi

if [ -f tests/e2e/run.sh ]; then
  echo "== real window through WebKitWebDriver"
  CORVANTIS_BIN="$PWD/$BUILD_DIR/src/corvantis" "$PWD/tests/e2e/run.sh"
fi
