#!/bin/sh
# Installs what is missing, builds and starts LumaretAssist. Without a display
# the program runs under a virtual X server.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
build=${BUILD_DIR:-$root/build}
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$build/lumaretassist" "$@"
fi
exec "$build/lumaretassist" "$@"
