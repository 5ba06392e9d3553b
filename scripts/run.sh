#!/usr/bin/env bash
# Sets up the machine, builds everything and starts the game.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build="${BUILD_DIR:-$root/build}"
if [[ -x "$build/code/Launch/App/Halvorn" ]]; then
  # The build writes the content database and its "Application.config" into the build folder.
  cd "$build"
  exec "$build/code/Launch/App/Halvorn" "$@"
fi
echo "run: no launcher at $build/code/Launch/App/Halvorn; the build did not make it" >&2
exit 1
