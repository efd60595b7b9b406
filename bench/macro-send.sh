#!/bin/sh
# The macro page sending a long macro to a fake console on loopback, offscreen
# (tests/tools/macro-send-bench.cpp): the longest event-loop stall, seen by a
# 2 ms heartbeat on the GUI thread, while
#   - the page idles (the reference of this machine and run),
#   - the macro is shown in the line table (table rows and code text built),
#   - the card list sends every line (paced 10 ms per line by a timer),
#   - the line table sends every selected row.
# Target: no stall over 100 ms during either send; the lines keep >= 10 ms apart
# (8 ms allowed for timer slack). Ratios to the idle stall are printed so a busy
# machine can be told from a page that blocks.
# Usage: bench/macro-send.sh [lines]   (BUILD_DIR defaults to ./build; build the
# target macro-send-bench first; a Release build for the figures)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
lines=${1:-1000}
bin=$build/tests/tools/macro-send-bench
[ -x "$bin" ] || { echo "missing $bin (build it first)"; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM
out=$(HOME="$tmp" XDG_CONFIG_HOME="$tmp/config" QT_QPA_PLATFORM=offscreen "$bin" "$lines")
get() { echo "$out" | awk -v k="$1" '$1 == k {print $2}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.1f", (b > 0) ? a / b : 0}'; }
verdict() { awk -v a="$1" -v b="$2" 'BEGIN {print (a <= b) ? "ok" : "OVER"}'; }
atleast() { awk -v a="$1" -v b="$2" 'BEGIN {print (a >= b) ? "ok" : "UNDER"}'; }

idle=$(get idle_stall_ms)
echo "macro of $(get lines) lines"
echo "  idle page          longest stall $idle ms"
echo "  show in table      $(get show_total_ms) ms, longest stall $(get show_stall_ms) ms (x$(ratio "$(get show_stall_ms)" "$idle") idle)"
echo "  card list send     $(get list_total_ms) ms, longest stall $(get list_stall_ms) ms (x$(ratio "$(get list_stall_ms)" "$idle") idle), min gap $(get list_min_gap_ms) ms"
echo "  line table send    $(get table_total_ms) ms, longest stall $(get table_stall_ms) ms (x$(ratio "$(get table_stall_ms)" "$idle") idle), min gap $(get table_min_gap_ms) ms"
echo "  targets: stall <= 100 ms: list $(verdict "$(get list_stall_ms)" 100), table $(verdict "$(get table_stall_ms)" 100);" \
     "gap >= 8 ms: list $(atleast "$(get list_min_gap_ms)" 8), table $(atleast "$(get table_min_gap_ms)" 8)"
