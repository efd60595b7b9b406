#!/bin/sh
# Hardware MIDI input road: messages injected into the multimedia layer at a
# steady rate until MIDIService::valueChanged runs on the GUI thread; p50, p99,
# max and losses, next to a reference run of the same two thread hops in plain
# Qt. Targets: p50 <= 2 ms, p99 <= 5 ms, nothing lost at 1000 messages/s.
# Usage: bench/midi.sh [count] [rate]   (build first: ./scripts/build.sh)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bin="$build/bench/lumaret_bench_midilatency"
[ -x "$bin" ] || { echo "build first: cmake --build build --target lumaret_bench_midilatency"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen
# The per-message debug lines are not part of the road being measured.
export QT_LOGGING_RULES="*.debug=false"
out=$("$bin" "${1:-10000}" "${2:-1000}") || true # losses are reported below
echo "$out"
echo "$out" | awk '
  /^reference/ { for (i = 1; i <= NF; i++) { split($i, kv, "="); r[kv[1]] = kv[2] } }
  /^midi/      { for (i = 1; i <= NF; i++) { split($i, kv, "="); m[kv[1]] = kv[2] } }
  END {
    printf "ratio to reference: p50 %.2f, p99 %.2f\n", m["p50"] / (r["p50"] > 0 ? r["p50"] : 1), m["p99"] / (r["p99"] > 0 ? r["p99"] : 1)
    ok = (m["p50"] + 0 <= 2 && m["p99"] + 0 <= 5 && m["lost"] + 0 == 0)
    print ok ? "targets met" : "targets missed"
    exit ok ? 0 : 1
  }'
