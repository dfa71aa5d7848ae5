#!/bin/sh
# Side by side, same run, same frames: the size of the plain GIF export, of the optimisation
# wizard's result (adaptive 256 colours, all three reductions) and of gifsicle -O2 run on the
# plain export, for 50 captured 640 x 480 steps of a scene of bouncing discs over a patterned
# background and for 50 frames of a panning photographic picture. Prints bytes and ratios.
#
#   bench/gifsize_vs_gifsicle.sh [build-folder]      (default: build/dev)
set -eu

build=${1:-build/dev}
bench="$build/bench/gifsize_bench"
[ -x "$bench" ] || { echo "build the benchmarks first (the dev preset)" >&2; exit 1; }
command -v gifsicle >/dev/null || { echo "gifsicle is missing" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM
"$bench" --save-gifs "$tmp" >/dev/null

for name in scene photo; do
  gifsicle -O2 "$tmp/${name}_plain.gif" -o "$tmp/${name}_gifsicle.gif"
  plain=$(stat -c %s "$tmp/${name}_plain.gif")
  wizard=$(stat -c %s "$tmp/${name}_wizard.gif")
  peer=$(stat -c %s "$tmp/${name}_gifsicle.gif")
  awk -v n="$name" -v p="$plain" -v w="$wizard" -v g="$peer" 'BEGIN {
    printf "%-6s plain %9d   wizard %9d   gifsicle -O2 %9d   wizard/plain %.3f   wizard/gifsicle %.3f\n",
      n, p, w, g, w / p, w / g }'
done
