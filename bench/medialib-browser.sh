#!/bin/sh
# Media library browser on a generated library of 10^4 resources, each with
# a thumbnail file (bench/browserbench.cpp), on the offscreen platform with
# private settings:
#   - folder switch: selecting another folder until the visible tiles are
#     painted, against the plain store query of the same rows;
#   - keystroke: one change of the search text (default toggles) until
#     painted, against the store's search for that text;
#   - memory: resident size before the panel and with the full grid shown,
#     the process peak, and how many thumbnail files were read.
# Targets: folder switch <= 300 ms, keystroke <= 150 ms (medians).
# Usage: bench/medialib-browser.sh [count] [runs]   (BUILD_DIR defaults to
# ./build; build the target lumaret_bench_browser first)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
count=${1:-10000}
runs=${2:-7}
drv=$build/bench/lumaret_bench_browser
[ -x "$drv" ] || { echo "missing $drv (build it first)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config" "$work/runtime" "$work/lib"
chmod 700 "$work/runtime"
line=$(HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
       QT_QPA_PLATFORM=offscreen "$drv" "$work/lib" "$count" "$runs" 2>/dev/null | grep '^{')

python3 - "$line" <<'PY'
import json, sys
r = json.loads(sys.argv[1])
def row(name, ms, ref, target):
    verdict = "ok" if ms <= target else "OVER"
    print("%-14s %8.1f ms   store %7.1f ms   ratio %5.2f   target <= %d ms  %s"
          % (name, ms, ref, ms / ref if ref else float("nan"), target, verdict))
print("resources %d, tiles %d" % (r["resources"], r["gridItems"]))
row("folder switch", r["folderSwitchMs"], r["folderSwitchStoreMs"], 300)
row("keystroke", r["keystrokeMs"], r["keystrokeStoreMs"], 150)
print("memory: before panel %.1f MB, with grid %.1f MB (grid %.1f MB), peak %.1f MB"
      % (r["rssBeforePanelKb"] / 1024, r["rssWithGridKb"] / 1024,
         (r["rssWithGridKb"] - r["rssBeforePanelKb"]) / 1024, r["peakRssKb"] / 1024))
print("thumbnail files read: %d" % r["thumbnailLoads"])
PY
