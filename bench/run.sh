#!/usr/bin/env bash
# Every speed figure in one run, each beside its floor measured in the same
# run, with the load average. Runs the C++ benchmarks (bench_scan: full scan,
# memory hit, index hit in a fresh process, with and without the reply text,
# and whatever else is registered in it; bench_watch: the watcher's set-up
# and a refresh, scan then diagnosis) and, with --page, the real-window
# measurements under Xvfb (tests/e2e/measure*.mjs: scan_skills timed in the
# page beside its floor, and the others' figures) against the program built
# with -DCORVANTIS_AUTOMATION=ON.
#
#   bench/run.sh [--page] [--skills=N[,M]] [more bench_scan flags]
#
# BUILD_DIR names the build (default build-test).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build-test}"

page=no
args=()
for arg in "$@"; do
  if [ "$arg" = "--page" ]; then page=yes; else args+=("$arg"); fi
done

bench="$BUILD_DIR/bench/bench_scan"
[ -x "$bench" ] || { echo "build $bench first: cmake --build $BUILD_DIR --target bench_scan" >&2; exit 1; }
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
"$bench" ${args[@]+"${args[@]}"}
# The watcher's set-up and a refresh (scan, then diagnosis), beside their own floor.
if [ -x "$BUILD_DIR/bench/bench_watch" ]; then
  echo "== bench_watch (load average $(cut -d' ' -f1-3 /proc/loadavg))"
  "$BUILD_DIR/bench/bench_watch"
fi

if [ "$page" = yes ]; then
  export CORVANTIS_BIN="${CORVANTIS_BIN:-$PWD/$BUILD_DIR/src/corvantis}"
  export BENCH_SCAN="$PWD/$bench"
  [ -x "$CORVANTIS_BIN" ] || { echo "build $CORVANTIS_BIN (with -DCORVANTIS_AUTOMATION=ON) first" >&2; exit 1; }
  shopt -s nullglob
  for script in tests/e2e/measure*.mjs; do
    echo "== $script (load average $(cut -d' ' -f1-3 /proc/loadavg))"
    # With a window manager, as the end-to-end tests run, so the window is maximised.
    (cd tests/e2e && xvfb-run -a -s "-screen 0 1920x1080x24" \
      sh -c 'openbox --sm-disable >/dev/null 2>&1 & exec dbus-run-session -- node "$1"' sh "$(basename "$script")")
  done
fi
