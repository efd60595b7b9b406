#!/bin/sh
# Runs one test executable with a private HOME, XDG_CONFIG_HOME and registry
# folder, so no test sees the user's settings or another test's files.
# --xvfb runs it on a virtual X display, 1920x1080 unless LUMARET_XVFB_SCREEN
# names another screen (e.g. 1280x768x24).
set -u
xvfb=0
if [ "${1:-}" = "--xvfb" ]; then xvfb=1; shift; fi
tmp=$(mktemp -d "${TMPDIR:-/tmp}/lumaret-test.XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT INT TERM
mkdir -p "$tmp/home" "$tmp/config" "$tmp/runtime" "$tmp/registry"
chmod 700 "$tmp/runtime"
export HOME="$tmp/home"
export XDG_CONFIG_HOME="$tmp/config"
export XDG_RUNTIME_DIR="$tmp/runtime"
export LUMARET_REGISTRY_DIR="$tmp/registry"
export TMPDIR="$tmp"
if [ "$xvfb" = 1 ]; then
  unset QT_QPA_PLATFORM
  xvfb-run -a -s "-screen 0 ${LUMARET_XVFB_SCREEN:-1920x1080x24}" "$@"
else
  export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
  "$@"
fi
