#!/bin/sh
# Side by side: our Lanczos-3 SmoothResize against ImageMagick's `convert -filter Lanczos -resize`
# on the same two pictures, in the same run. Prints milliseconds per resize and the ratio.
#
#   bench/resample_vs_imagemagick.sh [build-folder]      (default: build)
#
# ImageMagick runs single-threaded (-limit thread 1), as ours does. Its time per resize is the
# time of resizing 20 copies in one process minus the time of the same command without the
# resize, so start-up and file reading are left out.
set -eu

build=${1:-build}
bench="$build/bench/resample_bench"
[ -x "$bench" ] || { echo "build the benchmarks first (-DVM_BUILD_BENCH=ON)" >&2; exit 1; }
command -v convert >/dev/null || { echo "ImageMagick's convert is missing" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM
"$bench" --save-pictures "$tmp"

# Our milliseconds per resize, by benchmark name.
"$bench" --benchmark_format=csv --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true 2>/dev/null >"$tmp/ours.csv"
ours_ms() {
  awk -F, -v name="\"$1_median\"" '$1 == name { print $3 }' "$tmp/ours.csv"
}

now_ns() { date +%s%N; }

# Best of three runs of: convert <src> -duplicate 19 [resize] null:
im_ms() {
  src=$1 geometry=$2 best=""
  for _ in 1 2 3; do
    t0=$(now_ns)
    convert -limit thread 1 "$src" -duplicate 19 null:
    t1=$(now_ns)
    convert -limit thread 1 "$src" -duplicate 19 -filter Lanczos -resize "$geometry!" null:
    t2=$(now_ns)
    ms=$(awk -v a="$t0" -v b="$t1" -v c="$t2" 'BEGIN { printf "%.3f", ((c - b) - (b - a)) / 20 / 1e6 }')
    best=$(awk -v x="$ms" -v y="${best:-$ms}" 'BEGIN { print (x < y ? x : y) }')
  done
  echo "$best"
}

report() {
  label=$1 ours=$2 theirs=$3
  awk -v l="$label" -v o="$ours" -v t="$theirs" 'BEGIN {
    printf "%-28s ours %8.2f ms   ImageMagick %8.2f ms   ours/ImageMagick %.2f\n", l, o, t, o / t }'
}

report "640x480 -> 1024x768" "$(ours_ms BM_Enlarge640To1024)" "$(im_ms "$tmp/src640.bmp" 1024x768)"
report "1024x768 -> 200x150" "$(ours_ms BM_Shrink1024To200)" "$(im_ms "$tmp/src1024.bmp" 200x150)"
