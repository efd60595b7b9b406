#!/bin/sh
# MIDI bridge end to end: notes injected into a hardware input at a steady
# rate go through the RTP-MIDI page to session A, over loopback to session B,
# and out of B into its virtual port and its routed hardware output. Reports
# p50, p99, max and losses per road next to a reference run (the same thread
# hops and a loopback datagram in plain Qt) and the ratio to it.
# Targets: p99 <= 5 ms, nothing lost and order kept at 1000 messages/s, for the road to
# session B (its routed output) and for B's virtual port.
# Usage: bench/midi-bridge.sh [count] [rate]
#        (build first: cmake --build build --target midi-bridge-bench)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bin="$build/tests/tools/midi-bridge-bench"
[ -x "$bin" ] || { echo "build first: cmake --build build --target midi-bridge-bench"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen
# The per-datagram debug lines are not part of the roads being measured.
export QT_LOGGING_RULES="*.debug=false"
out=$("$bin" "${1:-10000}" "${2:-1000}" | grep -E '^(reference|output|vport) ')
echo "$out"
echo "$out" | awk '
  { for (i = 2; i <= NF; i++) { split($i, kv, "="); v[$1, kv[1]] = kv[2] } }
  END {
    r50 = v["reference", "p50"] > 0 ? v["reference", "p50"] : 0.001
    r99 = v["reference", "p99"] > 0 ? v["reference", "p99"] : 0.001
    ok = 1
    split("output vport", roads, " ")
    for (k = 1; k <= 2; k++) {
      road = roads[k]
      met = (v[road, "p99"] + 0 <= 5 && v[road, "lost"] + 0 == 0 && v[road, "disorder"] + 0 == 0)
      printf "%-7s ratio to reference: p50 %.1f, p99 %.1f; target p99 <= 5 ms, none lost, order kept: %s\n", road,
             v[road, "p50"] / r50, v[road, "p99"] / r99, met ? "met" : "missed"
      ok = ok && met
    }
    exit ok ? 0 : 1
  }'
