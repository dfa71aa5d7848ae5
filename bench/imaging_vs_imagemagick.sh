#!/usr/bin/env bash
# Runs the imaging benchmark and ImageMagick on the same pictures in the same run and prints
# megapixels per second of both. Usage: bench/imaging_vs_imagemagick.sh [build-dir]
set -euo pipefail
build=${1:-build/dev}
bin="$build/bench/imaging_bench"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin" --save-inputs "$work"
ours=$("$bin" 2>/dev/null | grep -E '^(Rotate|Convolve|Reduce)')

# Mean wall time of a command over n runs, in seconds.
timeit() {
  local n=$1; shift
  local start end
  start=$(date +%s.%N)
  for ((k = 0; k < n; ++k)); do "$@" >/dev/null 2>&1; done
  end=$(date +%s.%N)
  echo "($end - $start) / $n" | bc -l
}
im_rot30=$(timeit 5 convert "$work/photo1024.bmp" -background black -rotate 30 "$work/o.bmp")
im_rot90=$(timeit 5 convert "$work/photo1024.bmp" -rotate 90 "$work/o.bmp")
im_conv=$(timeit 5 convert "$work/photo1024.bmp" -define convolve:scale='!' -morphology Convolve '5x5:1,1,1,1,1 1,1,1,1,1 1,1,1,1,1 1,1,1,1,1 1,1,1,1,1' "$work/o.bmp")
im_colors=$(timeit 5 convert "$work/photo640.bmp" +dither -colors 256 "$work/o.bmp")

mpx() { echo "scale=1; $1 / $2 / 1000000" | bc -l; }
echo "$ours" | sed 's/^/ours   /'
printf 'magick rotate 30         %6.1f Mpx/s (includes BMP read/write and process start)\n' "$(mpx 786432 "$im_rot30")"
printf 'magick rotate 90         %6.1f Mpx/s\n' "$(mpx 786432 "$im_rot90")"
printf 'magick convolve 5x5      %6.1f Mpx/s\n' "$(mpx 786432 "$im_conv")"
printf 'magick -colors 256       %6.1f Mpx/s\n' "$(mpx 307200 "$im_colors")"
