#!/bin/sh
# Installs what is missing, builds and runs the whole test suite. Under CI
# (CI set in the environment) warnings in the project's own code fail the build.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
if [ -n "${CI:-}" ]; then
  "$root/scripts/build.sh" -DLUMARET_WERROR=ON
else
  "$root/scripts/build.sh"
fi
build=${BUILD_DIR:-$root/build}
cd "$build"
ctest --output-on-failure -j "$(nproc)" "$@"
