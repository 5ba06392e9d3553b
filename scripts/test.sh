#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test. Extra arguments go to cmake's
# configure step.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
build="${BUILD_DIR:-$root/build}"
"$root/scripts/build.sh" "$@"
# A unity batch may hide that a file leans on its neighbours: the sources changed since the last
# pass over them all are compiled once more on their own.
python3 "$root/scripts/check-alone.py" "$build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
