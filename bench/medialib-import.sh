#!/bin/sh
# Import into the media library (driver tests/tools/medialib-import-bench, on
# the offscreen platform with private settings):
#
# 1. count generated small pictures (default 1000) imported through the
#    media-library frame into an empty library, into one of 10^4 resources
#    and into one of 10^5 (rows written straight through SQLite in one
#    transaction). The longest time the event loop was held, median of
#    `rounds` runs (default 3):
#      - during the import (its own slices of work, up to the last stored
#        resource): target <= 100 ms (empty, 10^4), <= 250 ms (10^5);
#      - right after it, until the grid and the tree have taken in the new
#        resources (and 300 ms more), shown against the same target;
#    and the rows stored (one per picture), and whether the grid then shows
#    exactly what a search of the library gives. In the empty case the import
#    time is set against the store alone importing as many pictures in the
#    same run (the cost of the bar and the views).
#    Each size is imported twice: with "所有" shown, and "into a user folder"
#    (a user folder made and shown before the import, so the store relates
#    every new resource to it after the last one is stored; same targets,
#    and every picture must end up related to the folder once; the relating
#    step itself is shown beside the longest stall).
# 2. copies of a 12-megapixel JPEG and of a 1080p clip (10 s) imported
#    through the store one by one: the median time per file (targets 250 ms
#    and 80 ms), against a reference measured in the same run: the picture
#    read whole and scaled by Qt alone (as thumbnails were made before), the
#    video probe alone.
#
# Usage: bench/medialib-import.sh [count] [rounds]   (BUILD_DIR defaults to
# ./build; build the targets medialib-import-bench and medialib-mkmedia)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
count=${1:-1000}
rounds=${2:-3}
drv=$build/tests/tools/medialib-import-bench
mkmedia=$build/tests/tools/medialib-mkmedia
for tool in "$drv" "$mkmedia"; do
    [ -x "$tool" ] || { echo "missing $tool (build it first)"; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
run() {
    HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
        QT_QPA_PLATFORM=offscreen "$@" 2>/dev/null | grep '^{' || true
}

results=$work/results
: > "$results"
for mode in all folder; do
    flag=""
    [ "$mode" = folder ] && flag=--folder
    for existing in 0 10000 100000; do
        i=0
        while [ "$i" -lt "$rounds" ]; do
            data=$work/data-$mode-$existing-$i
            mkdir -p "$data"
            # shellcheck disable=SC2086
            line=$(run "$drv" $flag "$data" "$count" "$existing")
            [ -n "$line" ] || { echo "the driver gave no result ($existing rows, $mode)"; exit 1; }
            echo "$line" >> "$results"
            rm -rf "$data"
            i=$((i + 1))
        done
    done
done

media=$work/media
mkdir -p "$media"
HOME="$work" QT_QPA_PLATFORM=offscreen "$mkmedia" jpeg "$media/photo0.jpg" 4000 3000 2>/dev/null
HOME="$work" QT_QPA_PLATFORM=offscreen "$mkmedia" video "$media/clip0.mp4" 1920 1080 10 2>/dev/null
photos=""
clips=""
for i in 1 2 3 4 5 6 7 8 9; do
    cp "$media/photo0.jpg" "$media/photo$i.jpg"
    cp "$media/clip0.mp4" "$media/clip$i.mp4"
    photos="$photos $media/photo$i.jpg"
    clips="$clips $media/clip$i.mp4"
done
mkdir -p "$work/files-photo" "$work/files-clip"
# shellcheck disable=SC2086
photo=$(run "$drv" --files "$work/files-photo" $photos)
# shellcheck disable=SC2086
clip=$(run "$drv" --files "$work/files-clip" $clips)
[ -n "$photo" ] && [ -n "$clip" ] || { echo "the per-file runs gave no result"; exit 1; }

python3 - "$results" "$count" "$photo" "$clip" <<'PY'
import json, statistics, sys
runs = [json.loads(l) for l in open(sys.argv[1]) if l.strip()]
n = int(sys.argv[2])
ok = True
def check(name, good, text):
    global ok
    ok = ok and good
    print("%-46s %s  %s" % (name, text, "ok" if good else "MISSED"))
targets = {0: 100.0, 10000: 100.0, 100000: 250.0}
for folder, existing in [(f, e) for f in (False, True) for e in targets]:
    target = targets[existing]
    mine = [r for r in runs if r["existing"] == existing and r.get("folder", False) == folder]
    label = "empty library" if existing == 0 else "%d resources" % existing
    if folder:
        label += " into a user folder"
    med = lambda key: statistics.median(r[key] for r in mine)
    check("%s: rows" % label, all(r["rows"] == n for r in mine),
          "%s of %d" % ("/".join(str(r["rows"]) for r in mine), n))
    if folder:
        check("%s: related" % label, all(r["related"] == n for r in mine),
              "%s of %d" % ("/".join(str(r["related"]) for r in mine), n))
    check("%s: import stall" % label, med("importStallMs") <= target,
          "%.1f ms (median of %d; runs %s), target <= %.0f ms"
          % (med("importStallMs"), len(mine),
             ", ".join("%.0f" % r["importStallMs"] for r in mine), target))
    check("%s: stall after" % label, med("refreshStallMs") <= target,
          "%.1f ms (median; runs %s), target <= %.0f ms"
          % (med("refreshStallMs"), ", ".join("%.0f" % r["refreshStallMs"] for r in mine), target))
    check("%s: grid as a search" % label, all(r["gridMatchesSearch"] for r in mine),
          "%d of %d runs" % (sum(1 for r in mine if r["gridMatchesSearch"]), len(mine)))
    print("%-46s %.1f ms median slice, %.0f ms import, views done %.0f ms after it, "
          "library filled in %.0f ms"
          % ("%s: other" % label, med("medianStallMs"), med("importMs"), med("refreshMs"),
             med("fillMs")))
    if folder:
        shown = [r for r in runs if r["existing"] == existing and not r.get("folder", False)]
        base = statistics.median(max(r["importStallMs"], r["refreshStallMs"]) for r in shown)
        worst = max(med("importStallMs"), med("refreshStallMs"))
        print("%-46s %.1f ms longest stall, %.1f ms with \"所有\" shown, ratio %.2f; "
              "relating step %.1f ms (median)"
              % ("%s: against all shown" % label, worst, base, worst / base if base else 0,
                 med("relateMs")))
    if existing == 0 and not folder:
        ratios = [r["importMs"] / r["referenceMs"] for r in mine if r["referenceMs"]]
        print("%-46s %.0f ms through the frame, %.0f ms store alone, ratio %.2f (median)"
              % ("%s: import time" % label, med("importMs"), med("referenceMs"),
                 statistics.median(ratios)))
for name, line, target, ref in (("12 MP JPEG", sys.argv[3], 250.0, "Qt alone, whole picture"),
                                 ("1080p clip", sys.argv[4], 80.0, "probe alone")):
    r = json.loads(line)
    check("%s per file" % name, r["stored"] == r["files"] and r["medianMs"] <= target,
          "%.1f ms median (max %.1f, %d files), target <= %.0f ms; reference (%s) %.1f ms, "
          "ratio %.2f" % (r["medianMs"], r["maxMs"], r["files"], target, ref,
                          r["referenceMedianMs"], r["medianMs"] / r["referenceMedianMs"]))
sys.exit(0 if ok else 1)
PY
