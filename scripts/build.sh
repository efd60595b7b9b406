#!/bin/sh
# Configures and builds into ./build (or $BUILD_DIR). Extra arguments go to the
# configure step, e.g. scripts/build.sh -DLUMARET_WERROR=ON
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "$@"
cmake --build "$build" -j "$(nproc)"
