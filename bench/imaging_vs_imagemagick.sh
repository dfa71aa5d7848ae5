#!/usr/bin/env bash
# Runs the imaging benchmark and ImageMagick on the same pictures in the same run and prints
# megapixels per second of both. ImageMagick runs on one thread, like our code; its time is that
# of the operation alone: one process works on COPIES copies of the picture, with the operation
# and without it (process start and BMP read), and the difference, divided by the copies, is the
# time of one operation. Each command runs RUNS times and the median counts, so that other work
# on the machine disturbs the figure less.
# Usage: [RUNS=n] [COPIES=n] bench/imaging_vs_imagemagick.sh [build-dir]
set -euo pipefail
build=${1:-build/dev}
bin="$build/bench/imaging_bench"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin" --save-inputs "$work"
echo "cores: $(nproc)"
ours=$("$bin" --benchmark_min_time=0.5 --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true 2>/dev/null |
  grep -E '^(Rotate|Flip|Convolve|Reduce).*_median')

runs=${RUNS:-9}
copies=${COPIES:-10}
# Median wall time of a command over the runs, in seconds.
timeit() {
  local start end times=()
  for ((k = 0; k < runs; ++k)); do
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    times+=("$(echo "$end - $start" | bc -l)")
  done
  printf '%s\n' "${times[@]}" | sort -g | sed -n "$(((runs + 1) / 2))p"
}
im() { convert -limit thread 1 "$@"; }
# Seconds of the operation alone on a picture: the command with it minus the command without.
optime() {
  local input=$1; shift
  local with without
  with=$(timeit im "$input" -duplicate $((copies - 1)) "$@" null:)
  without=$(timeit im "$input" -duplicate $((copies - 1)) null:)
  echo "($with - $without) / $copies" | bc -l
}
im_rot30=$(optime "$work/photo1024.bmp" -background black -rotate 30)
im_rot90=$(optime "$work/photo1024.bmp" -rotate 90)
im_rot180=$(optime "$work/photo1024.bmp" -rotate 180)
im_rot270=$(optime "$work/photo1024.bmp" -rotate 270)
im_flop=$(optime "$work/photo1024.bmp" -flop)
im_flip=$(optime "$work/photo1024.bmp" -flip)
im_conv=$(optime "$work/photo1024.bmp" -define convolve:scale='!' -morphology Convolve '5x5:1,1,1,1,1 1,1,1,1,1 1,1,1,1,1 1,1,1,1,1 1,1,1,1,1')
im_colors=$(optime "$work/photo640.bmp" +dither -colors 256)

report() { printf 'magick %-40s %7.2f ms %7.1f Mpx/s\n' "$1" "$(echo "$3 * 1000" | bc -l)" \
  "$(echo "scale=1; $2 / $3 / 1000000" | bc -l)"; }
echo "$ours" | sed 's/^/ours   /'
report "rotate 30 (1 thread, operation only)" 786432 "$im_rot30"
report "rotate 90" 786432 "$im_rot90"
report "rotate 180" 786432 "$im_rot180"
report "rotate 270" 786432 "$im_rot270"
report "-flop (left to right)" 786432 "$im_flop"
report "-flip (top to bottom)" 786432 "$im_flip"
report "convolve 5x5" 786432 "$im_conv"
report "+dither -colors 256" 307200 "$im_colors"
