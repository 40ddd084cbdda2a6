#!/usr/bin/env bash
# Installs what is missing, builds and starts Kivostream Pro (under xvfb-run when there is no
# display). Arguments are passed to the application.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/deps.sh"
build=${KIV_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${KIV_CMAKE_ARGS:-}
# Everything, so that the driver plugins the application loads are built beside it.
cmake --build "$build" --parallel
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a "$build/src/kivostream" "$@"
fi
exec "$build/src/kivostream" "$@"
