#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
# Line tables are enough for test failures and sanitizer stacks, and keep the build small on disk.
"$root/scripts/build.sh" -DKORVANE_DEBUG_INFO="${KORVANE_DEBUG_INFO:-lines}" "$@"
build="${BUILD_DIR:-$root/build}"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
