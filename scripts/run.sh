#!/usr/bin/env bash
# Sets everything up, builds and starts Corvantis.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
exec build/src/corvantis
