#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
build="${BUILD_DIR:-$root/build}"
# A new build folder gets the fast configuration for a cold machine: unity batches always, and
# precompiled headers where ccache is absent or nearly empty (ccache cannot cache files compiled
# with them, so a warm cache is faster without). A folder configured before keeps its own choice.
fast=()
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  fast+=(-DKORVANE_UNITY=ON)
  cached=0
  if command -v ccache >/dev/null; then
    cached="$(ccache --print-stats 2>/dev/null | awk '$1 == "files_in_cache" { print $2 }')"
  fi
  if [[ "${cached:-0}" -lt 200 ]]; then
    fast+=(-DKORVANE_PCH=ON)
  fi
fi
# Line tables are enough for test failures and sanitizer stacks, and keep the build small on disk.
# The build also compiles every module header on its own, so a header that leans on what its
# includers happen to include first fails here.
"$root/scripts/build.sh" -DKORVANE_DEBUG_INFO="${KORVANE_DEBUG_INFO:-lines}" -DKORVANE_HEADER_CHECK=ON "${fast[@]}" "$@"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
