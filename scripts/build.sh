#!/usr/bin/env bash
# Configures and builds into build/ (or $BUILD_DIR). Extra arguments go to cmake's configure step,
# e.g. scripts/build.sh -DKORVANE_SANITIZE=address. scripts/run.sh and scripts/test.sh both build
# through here, so a folder either of them makes has the same configuration.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
type="${BUILD_TYPE:-RelWithDebInfo}"
# Paths below the checkout are hashed relative to it, so a fresh clone elsewhere reuses ccache's objects.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
# A new build folder gets the fast configuration for a cold machine: unity batches, line tables
# (enough for test failures and sanitizer stacks, and small on disk), every module header compiled
# on its own, and precompiled headers where ccache is absent or nearly empty (ccache cannot cache
# files compiled with them, so a warm cache is faster without). A folder configured before keeps
# its own choices; arguments given here come after these and win.
choices=()
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  choices+=(-DKORVANE_UNITY=ON -DKORVANE_HEADER_CHECK=ON)
  cached=0
  if command -v ccache >/dev/null; then
    cached="$(ccache --print-stats 2>/dev/null | awk '$1 == "files_in_cache" { print $2 }')"
  fi
  if [[ "${cached:-0}" -lt 200 ]]; then
    choices+=(-DKORVANE_PCH=ON)
  fi
  choices+=(-DKORVANE_DEBUG_INFO="${KORVANE_DEBUG_INFO:-lines}")
elif [[ -n "${KORVANE_DEBUG_INFO:-}" ]]; then
  choices+=(-DKORVANE_DEBUG_INFO="$KORVANE_DEBUG_INFO")
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${choices[@]}" "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"
