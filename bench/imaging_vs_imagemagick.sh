#!/usr/bin/env bash
# Runs the imaging benchmark and ImageMagick on the same pictures in the same run and prints
# megapixels per second of both. ImageMagick runs on one thread, like our code; its time is that
# of the operation alone: the mean time of the command minus the mean time of the same command
# without the operation (process start, BMP read and write).
# Usage: bench/imaging_vs_imagemagick.sh [build-dir]
set -euo pipefail
build=${1:-build/dev}
bin="$build/bench/imaging_bench"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin" --save-inputs "$work"
echo "cores: $(nproc)"
ours=$("$bin" --benchmark_min_time=1 2>/dev/null | grep -E '^(Rotate|Flip|Convolve|Reduce)')

runs=${RUNS:-10}
# Mean wall time of a command over the runs, in seconds.
timeit() {
  local start end
  start=$(date +%s.%N)
  for ((k = 0; k < runs; ++k)); do "$@" >/dev/null 2>&1; done
  end=$(date +%s.%N)
  echo "($end - $start) / $runs" | bc -l
}
im() { convert -limit thread 1 "$@"; }
# Seconds of the operation alone on a picture: the command with it minus the command without.
optime() {
  local input=$1; shift
  local with without
  with=$(timeit im "$input" "$@" "$work/o.bmp")
  without=$(timeit im "$input" "$work/o.bmp")
  echo "$with - $without" | bc -l
}
im_rot30=$(optime "$work/photo1024.bmp" -background black -rotate 30)
im_rot90=$(optime "$work/photo1024.bmp" -rotate 90)
im_rot180=$(optime "$work/photo1024.bmp" -rotate 180)
im_rot270=$(optime "$work/photo1024.bmp" -rotate 270)
im_flop=$(optime "$work/photo1024.bmp" -flop)
im_flip=$(optime "$work/photo1024.bmp" -flip)
im_conv=$(optime "$work/photo1024.bmp" -define convolve:scale='!' -morphology Convolve '5x5:1,1,1,1,1 1,1,1,1,1 1,1,1,1,1 1,1,1,1,1 1,1,1,1,1')
im_colors=$(optime "$work/photo640.bmp" +dither -colors 256)

mpx() { echo "scale=1; $1 / $2 / 1000000" | bc -l; }
echo "$ours" | sed 's/^/ours   /'
printf 'magick rotate 30 (1 thread, operation only)  %6.1f Mpx/s\n' "$(mpx 786432 "$im_rot30")"
printf 'magick rotate 90                             %6.1f Mpx/s\n' "$(mpx 786432 "$im_rot90")"
printf 'magick rotate 180                            %6.1f Mpx/s\n' "$(mpx 786432 "$im_rot180")"
printf 'magick rotate 270                            %6.1f Mpx/s\n' "$(mpx 786432 "$im_rot270")"
printf 'magick -flop (left to right)                 %6.1f Mpx/s\n' "$(mpx 786432 "$im_flop")"
printf 'magick -flip (top to bottom)                 %6.1f Mpx/s\n' "$(mpx 786432 "$im_flip")"
printf 'magick convolve 5x5                          %6.1f Mpx/s\n' "$(mpx 786432 "$im_conv")"
printf 'magick +dither -colors 256                   %6.1f Mpx/s\n' "$(mpx 307200 "$im_colors")"
