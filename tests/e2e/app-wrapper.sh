#!/bin/sh
# Started by WebKitWebDriver in place of the program: records when the
# program started and how it ended, for the harness to read.
date +%s%3N > "$CORVANTIS_E2E_STATE/started"
"$CORVANTIS_BIN" "$@"
echo $? > "$CORVANTIS_E2E_STATE/status"
