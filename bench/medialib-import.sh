#!/bin/sh
# Import of a folder of small generated pictures through the media-library
# frame (tests/tools/medialib-import-bench.cpp) on the offscreen platform
# with private settings:
#   - the longest time the event loop was held while the import ran and
#     right after it (target: none over 200 ms);
#   - the rows in the library at the end (target: one per picture);
#   - the import time against the store alone importing as many pictures
#     in the same run (the cost of the bar and the views).
# Usage: bench/medialib-import.sh [count]   (BUILD_DIR defaults to ./build;
# build the target medialib-import-bench first)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
count=${1:-1000}
drv=$build/tests/tools/medialib-import-bench
[ -x "$drv" ] || { echo "missing $drv (build it first)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config" "$work/runtime" "$work/data"
chmod 700 "$work/runtime"
line=$(HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
       QT_QPA_PLATFORM=offscreen "$drv" "$work/data" "$count" 2>/dev/null | grep '^{' || true)
[ -n "$line" ] || { echo "the driver gave no result"; exit 1; }

python3 - "$line" "$count" <<'PY'
import json, sys
r = json.loads(sys.argv[1]); n = int(sys.argv[2])
ok = True
def check(name, good, text):
    global ok
    ok = ok and good
    print("%-22s %s  %s" % (name, text, "ok" if good else "FAIL"))
check("rows", r["rows"] == n, "%d of %d (grid %d, tree \"%s\")" % (r["rows"], n, r["gridItems"], r["treeCount"]))
check("longest stall", r["maxStallMs"] <= 200,
      "%.1f ms (p99 %.1f ms, median %.1f ms, %d loop runs), target <= 200 ms"
      % (r["maxStallMs"], r["p99StallMs"], r["medianStallMs"], r["loopSamples"]))
check("bar", r["barValues"] >= min(n, 10) and r["barHidden"], "%d distinct values, hidden at the end" % r["barValues"])
ratio = r["importMs"] / r["referenceMs"] if r["referenceMs"] else float("nan")
print("%-22s %.0f ms through the frame, %.0f ms store alone (%d rows), ratio %.2f"
      % ("import time", r["importMs"], r["referenceMs"], r["referenceRows"], ratio))
sys.exit(0 if ok else 1)
PY
