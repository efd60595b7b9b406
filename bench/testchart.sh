#!/bin/sh
# Test-chart rendering against a plain fill of an allocated picture of the same size, in
# one run (bench/testchartbench.cpp, offscreen):
#   - a full render (the first one, which allocates the picture, and the
#     later ones, which paint into it) of a 7680x4320 chart of 36x64 cabinets (labels, diagonals,
#     circle, logo, information line: the defaults otherwise);
#   - a repaint of a 1400x800 preview from its cached picture (no render);
#   - the first paint after a resize (one smooth downscale of the chart).
#   - the dense grid: a 1920x1080 chart of 1000x1000 cabinets (cabinets under
#     2 pixels: drawn without labels), its render, and the test-chart page set to
#     that grid through its spin boxes: the longest event-loop stall from an
#     edit until the new chart is shown (the render runs on its own thread),
#     and the same when a second edit restarts the render, against the idle page.
# Targets: render <= 500 ms, repaint <= 30 ms; dense render <= 1000 ms, page
# stall <= 100 ms. The ratios to the plain fill (and to the idle page) are
# printed so a busy machine can be told from a slower renderer.
# Usage: bench/testchart.sh [runs]   (BUILD_DIR defaults to ./build; build the
# target lumaret_bench_testchart first; a Release build for the figures)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
runs=${1:-7}
bin=$build/bench/lumaret_bench_testchart
[ -x "$bin" ] || { echo "missing $bin (build it first)"; exit 1; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
verdict() { awk -v a="$1" -v b="$2" 'BEGIN {print (a <= b) ? "ok" : "OVER"}'; }

for size in "7680 4320 36 64" "3840 2160 18 32" "15360 8640 72 128"; do
  set -- $size
  out=$(QT_QPA_PLATFORM=offscreen "$bin" "$1" "$2" "$3" "$4" "$runs")
  fill=$(echo "$out" | awk '$1 == "fill" {print $2}')
  cold=$(echo "$out" | awk '$1 == "cold_render" {print $2}')
  render=$(echo "$out" | awk '$1 == "render" {print $2}')
  first=$(echo "$out" | awk '$1 == "first_paint" {print $2}')
  repaint=$(echo "$out" | awk '$1 == "repaint" {print $2}')
  echo "chart $1x$2, $3x$4 cabinets:"
  echo "  plain fill      ${fill} ms"
  echo "  first render    ${cold} ms  (x$(ratio "$cold" "$fill") fill; allocates the picture)"
  echo "  render          ${render} ms  (x$(ratio "$render" "$fill") fill)"
  echo "  first paint     ${first} ms  (x$(ratio "$first" "$fill") fill)"
  echo "  cached repaint  ${repaint} ms  (x$(ratio "$repaint" "$fill") fill)"
  if [ "$1" = 7680 ]; then
    echo "  targets: render <= 500 ms $(verdict "$cold" 500) (first) $(verdict "$render" 500) (later), repaint <= 30 ms $(verdict "$repaint" 30)"
  fi
done

out=$(QT_QPA_PLATFORM=offscreen "$bin" 1920 1080 1000 1000 "$runs")
fill=$(echo "$out" | awk '$1 == "fill" {print $2}')
render=$(echo "$out" | awk '$1 == "render" {print $2}')
cpu=$(echo "$out" | awk '$1 == "render_cpu" {print $2}')
page=$(QT_QPA_PLATFORM=offscreen "$bin" --page 1920 1080 1000 1000 "$runs")
get() { echo "$page" | awk -v k="$1" '$1 == k {print $2}'; }
idle=$(get idle_stall)
echo "chart 1920x1080, 1000x1000 cabinets (dense grid):"
echo "  plain fill      ${fill} ms"
echo "  render          ${render} ms  (x$(ratio "$render" "$fill") fill), processor time ${cpu} ms"
echo "  page idle       longest stall ${idle} ms"
echo "  page edit       chart shown after $(get edit_total) ms, longest stall $(get edit_stall) ms (x$(ratio "$(get edit_stall)" "$idle") idle)"
echo "  edit mid-render chart shown after $(get restart_total) ms, longest stall $(get restart_stall) ms (x$(ratio "$(get restart_stall)" "$idle") idle)"
echo "  targets: render <= 1000 ms $(verdict "$render" 1000), page stall <= 100 ms $(verdict "$(get edit_stall)" 100) (edit) $(verdict "$(get restart_stall)" 100) (restart)"
