#!/usr/bin/env bash
# Runs every end-to-end test file against the real window: the program built with
# CORVANTIS_AUTOMATION=ON (CORVANTIS_BIN), driven by WebKitWebDriver on a
# virtual X server with a window manager, one test file after another.
set -euo pipefail
cd "$(dirname "$0")"
: "${CORVANTIS_BIN:?CORVANTIS_BIN must name the program built with -DCORVANTIS_AUTOMATION=ON}"
export CORVANTIS_BIN

if [ -z "${CORVANTIS_E2E_DISPLAY:-}" ]; then
  # A screen larger than the window's 1440 x 900, so maximisation shows.
  export CORVANTIS_E2E_DISPLAY=1
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$PWD/$(basename "$0")" "$@"
fi

[ -d node_modules ] || npm ci --no-audit --no-fund

wm_pid=""
if command -v openbox >/dev/null 2>&1; then
  openbox --sm-disable >/dev/null 2>&1 &
  wm_pid=$!
fi
trap '[ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true' EXIT

# Every test file, or only those named on the command line.
shopt -s nullglob
files=("$@")
[ "${#files[@]}" -gt 0 ] || files=(*.test.mjs)
# A private session bus, so nothing autolaunches one that outlives the run.
dbus-run-session -- node --test --test-concurrency=1 --test-timeout=180000 "${files[@]}"
