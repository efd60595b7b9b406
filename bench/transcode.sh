#!/bin/sh
# Transcoding engine against a plain decode/encode loop doing the same job
# with the same encoder settings (bench/refpipeline.cpp), on one generated
# input in one run:
#   - one job: engine (tests/tools/ltranscode) wall time / reference wall time;
#   - four jobs at once: ltranscode --jobs 4 (one process, four runs) against
#     four reference processes started together (time until all have ended);
#   - peak memory: engine process peak RSS / reference peak RSS (one job), and
#     the four-run engine process against the sum of the four references.
# The job is the H.264 job vector: libx264 "veryfast" at 8 Mbit/s with AAC at
# 320 kbit/s into .mov, from a 20 s 1080p25 H.264 + AAC source.
# Cancel latency: four jobs at once cancelled after 1 s (ltranscode
# --cancel-after), time from the request until the last run has ended;
# targets: median <= 0.5 s, worst <= 1.0 s.
# Targets: one job <= 1.05, four jobs <= 1.10, memory <= 1.10. The CPU time
# of one job is printed too: on a busy machine it is steadier than wall time.
# Usage: bench/transcode.sh [runs]   (BUILD_DIR defaults to ./build; build the
# targets ltranscode, mkclip and lumaret_bench_refpipeline first)
#
# bench/transcode.sh stills [runs]: four 12000x8000 JPEG pictures as four
# transcode jobs at once (bench/stillbench.cpp, real workers) against an
# independent libvips pipeline loading and saving the same four with the same
# JPEG settings, in one run each. Targets: wall time <= 1.2x the reference,
# peak memory of the four jobs <= 1 GB. Build lumaret_bench_stills first.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}

median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.3f", a / b}'; }

if [ "${1:-}" = stills ]; then
  runs=${2:-5}
  st=$build/bench/lumaret_bench_stills
  [ -x "$st" ] || { echo "missing $st (build it first)"; exit 1; }
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  "$st" make "$work/big.jpg" 12000 8000
  for j in 1 2 3 4; do cp "$work/big.jpg" "$work/photo$j.jpg"; done
  srcs="$work/photo1.jpg $work/photo2.jpg $work/photo3.jpg $work/photo4.jpg"
  : > "$work/jw"; : > "$work/jm"; : > "$work/rw"; : > "$work/rm"
  i=0
  while [ "$i" -lt "$runs" ]; do
    i=$((i + 1))
    rm -rf "$work/jobs" "$work/ref"
    "$st" jobs "$work/jobs" $srcs 2> "$work/jlog" || { cat "$work/jlog"; exit 1; }
    awk '/^wall/ {print $2}' "$work/jlog" >> "$work/jw"; awk '/^maxrss/ {print $2}' "$work/jlog" >> "$work/jm"
    "$st" ref "$work/ref" $srcs 2> "$work/rlog" || { cat "$work/rlog"; exit 1; }
    awk '/^wall/ {print $2}' "$work/rlog" >> "$work/rw"; awk '/^maxrss/ {print $2}' "$work/rlog" >> "$work/rm"
  done
  jw=$(median < "$work/jw"); rw=$(median < "$work/rw")
  jm=$(median < "$work/jm"); rm_=$(median < "$work/rm")
  echo "runs: $runs (medians), four 12000x8000 JPEG pictures at once, JPEG quality 90"
  printf '%-36s %9s %9s %7s %7s\n' "" jobs reference ratio target
  printf '%-36s %8.3fs %8.3fs %7s %7s\n' "four pictures at once, wall" "$jw" "$rw" "$(ratio "$jw" "$rw")" 1.20
  printf '%-36s %7dkB %7dkB %7s %7s\n' "four pictures, peak RSS" "$jm" "$rm_" "$(ratio "$jm" "$rm_")" "-"
  printf '%-36s %7dkB %9s %7s %7s\n' "four pictures, peak RSS (absolute)" "$jm" "" "" 1048576kB
  exit 0
fi

runs=${1:-3}
drv=$build/tests/tools/ltranscode
mk=$build/tests/tools/mkclip
ref=$build/bench/lumaret_bench_refpipeline
for p in "$drv" "$mk" "$ref"; do
  [ -x "$p" ] || { echo "missing $p (build it first)"; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
in=$work/in.mp4
"$mk" "$in" 20 1920x1080 libx264 aac textured 2>/dev/null
engine_args="-loglevel error -i $in -vcodec libx264 -preset veryfast -b:v 8000k -acodec aac -b:a 320k -y"

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.3f\n", b - a}'; }
# maxrss of a log written by either program
rss() { awk '/^maxrss/ {print $2}' "$1"; }
cpu() { awk '/^cpu/ {print $2}' "$1"; }
: > "$work/e1"; : > "$work/r1"; : > "$work/em1"; : > "$work/rm1"; : > "$work/ec1"; : > "$work/rc1"
: > "$work/e4"; : > "$work/r4"; : > "$work/em4"; : > "$work/rm4"; : > "$work/cl"
i=0
while [ "$i" -lt "$runs" ]; do
  i=$((i + 1))
  # One job, engine and reference in turn.
  t0=$(now); "$drv" $engine_args "$work/e.mov" 2> "$work/elog"; t1=$(now)
  elapsed "$t0" "$t1" >> "$work/e1"; rss "$work/elog" >> "$work/em1"; cpu "$work/elog" >> "$work/ec1"
  t0=$(now); "$ref" "$in" "$work/r.mov" veryfast 8000000 320000 2> "$work/rlog"; t1=$(now)
  elapsed "$t0" "$t1" >> "$work/r1"; rss "$work/rlog" >> "$work/rm1"; cpu "$work/rlog" >> "$work/rc1"
  # Four jobs at once.
  t0=$(now); "$drv" --jobs 4 $engine_args "$work/e4.mov" > /dev/null 2> "$work/elog4"; t1=$(now)
  elapsed "$t0" "$t1" >> "$work/e4"; rss "$work/elog4" >> "$work/em4"
  t0=$(now)
  for j in 0 1 2 3; do
    "$ref" "$in" "$work/r4.$j.mov" veryfast 8000000 320000 2> "$work/rlog4.$j" &
  done
  wait
  t1=$(now)
  elapsed "$t0" "$t1" >> "$work/r4"
  cat "$work"/rlog4.* | awk '/^maxrss/ {s += $2} END {print s}' >> "$work/rm4"
  # Four jobs cancelled after one second.
  # (a stopped run ends with 255)
  "$drv" --jobs 4 --cancel-after 1.0 $engine_args "$work/c.mov" > /dev/null 2> "$work/clog" || true
  awk '/^cancel latency/ {print $3}' "$work/clog" >> "$work/cl"
done

e1=$(median < "$work/e1"); r1=$(median < "$work/r1")
e4=$(median < "$work/e4"); r4=$(median < "$work/r4")
em1=$(median < "$work/em1"); rm1=$(median < "$work/rm1")
em4=$(median < "$work/em4"); rm4=$(median < "$work/rm4")
ec1=$(median < "$work/ec1"); rc1=$(median < "$work/rc1")
echo "runs: $runs (medians), input 20 s 1920x1080 25 fps H.264 + AAC, libx264 veryfast 8 Mbit/s + AAC 320 kbit/s to .mov"
printf '%-36s %9s %9s %7s %7s\n' "" engine reference ratio target
printf '%-36s %8.3fs %8.3fs %7s %7s\n' "one job, wall" "$e1" "$r1" "$(ratio "$e1" "$r1")" 1.05
printf '%-36s %8.3fs %8.3fs %7s %7s\n' "four jobs at once, wall" "$e4" "$r4" "$(ratio "$e4" "$r4")" 1.10
printf '%-36s %8.3fs %8.3fs %7s %7s\n' "one job, CPU time (user+sys)" "$ec1" "$rc1" "$(ratio "$ec1" "$rc1")" "-"
printf '%-36s %7dkB %7dkB %7s %7s\n' "one job, peak RSS" "$em1" "$rm1" "$(ratio "$em1" "$rm1")" 1.10
printf '%-36s %7dkB %7dkB %7s %7s\n' "four jobs, peak RSS (ref: sum of 4)" "$em4" "$rm4" "$(ratio "$em4" "$rm4")" 1.10
cl=$(median < "$work/cl"); clmax=$(sort -g "$work/cl" | tail -n 1)
printf '%-36s %8.3fs %9s %7s %7s\n' "cancel latency, four jobs, median" "$cl" "-" "-" 0.5
printf '%-36s %8.3fs %9s %7s %7s\n' "cancel latency, four jobs, worst" "$clmax" "-" "-" 1.0
