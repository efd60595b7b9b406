#!/bin/sh
# Installs the Debian 12 packages the build, the program and the tests need,
# only those that are missing. Needs root (or sudo) when something is missing.
set -eu
PKGS="build-essential cmake pkg-config
qtbase5-dev qtbase5-dev-tools libqt5sql5-sqlite libsqlite3-dev qttools5-dev-tools qttools5-dev
libqscintilla2-qt5-dev qtwebengine5-dev libvips-dev qtkeychain-qt5-dev
libavformat-dev libavcodec-dev libavfilter-dev libavdevice-dev libavutil-dev
libswscale-dev libswresample-dev libpostproc-dev libasound2-dev
xvfb xauth openbox dbus-daemon fonts-wqy-microhei iputils-ping qttranslations5-l10n"
missing=""
for p in $PKGS; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  SUDO=""
  if [ "$(id -u)" != 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "missing packages need root, and sudo is not installed" >&2
      exit 1
    fi
    SUDO=sudo
  fi
  $SUDO apt-get update
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
fi
