#!/bin/sh
# Side by side: our export of 50 frames of 640 x 480 (captured from a scene by our own code)
# against the ffmpeg command line on the same frames, written as PNG, in the same run:
#   GIF:  ours = optimised palette + assembly + writing;
#         ffmpeg = palettegen + paletteuse (one palette for all frames) + GIF muxing
#   AVI:  uncompressed (rawvideo bgr24) and MJPEG at quantiser 9 (our quality 7500)
# Prints milliseconds per export and the ratios, of the wall time and of the processor time (user
# and system; on a busy machine the wall times swing far more).
#
#   bench/export_vs_ffmpeg.sh [build-folder]      (default: build)
#
# ffmpeg runs with one thread, as ours does. Its time is the time of the export minus the time
# of the same command reading its input into nothing, so start-up and reading are left out (the
# AVI commands read the frames as raw pixels).
set -eu

build=${1:-build}
bench="$build/bench/export_bench"
[ -x "$bench" ] || { echo "build the benchmarks first (-DVM_BUILD_BENCH=ON)" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "ffmpeg is missing" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM
"$bench" --save-frames "$tmp"

"$bench" --benchmark_format=csv --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true 2>/dev/null >"$tmp/ours.csv"
# Usage: ours_ms <benchmark name> <column: 3 real time, 4 processor time>
ours_ms() {
  awk -F, -v name="$1" -v col="$2" 'index($1, name) && index($1, "_median") { print $col; exit }' "$tmp/ours.csv"
}

now_ns() { date +%s%N; }
png="-framerate 10 -i $tmp/frame_%03d.png"
# The AVI peer reads the frames as raw pixels, so that its time is the writing alone.
# shellcheck disable=SC2086
ffmpeg -v error $png -f rawvideo -pix_fmt bgr24 "$tmp/frames.raw"
raw="-f rawvideo -pix_fmt bgr24 -s 640x480 -framerate 10 -i $tmp/frames.raw"

# One thread for the filters as well as for the codecs.
one="-filter_threads 1 -filter_complex_threads 1"

# An ffmpeg command's time on an input, less the time of the same input read into nothing: the
# best of five runs of each, taken apart. (The best of five differences would favour the run whose
# reading happened to be slowest, which on a busy machine reads far below the true time.) Prints
# the wall time and the processor time (user and system), in milliseconds.
# Usage: peer_ms <input options> <output options...>
cpu_ms() {
  awk '/bench: utime=/ { for (i = 1; i <= NF; ++i) if ($i ~ /^[us]time=/) { sub(/^[us]time=/, "", $i); sub(/s$/, "", $i); t += $i } }
       END { printf "%.3f", t * 1000 }' "$1"
}
least() { awk -v x="$1" -v y="${2:-$1}" 'BEGIN { print (x + 0 < y + 0 ? x : y) }'; }
peer_ms() {
  input=$1 read_best="" write_best="" read_cpu="" write_cpu=""
  shift
  for _ in 1 2 3 4 5; do
    t0=$(now_ns)
    # shellcheck disable=SC2086
    ffmpeg -hide_banner -nostats -benchmark -y $one -threads 1 $input -f null - 2>"$tmp/read.log" ||
      { cat "$tmp/read.log" >&2; exit 1; }
    t1=$(now_ns)
    # shellcheck disable=SC2086
    ffmpeg -hide_banner -nostats -benchmark -y $one -threads 1 $input -threads 1 "$@" \
      2>"$tmp/write.log" || { cat "$tmp/write.log" >&2; exit 1; }
    t2=$(now_ns)
    read_best=$(least "$((t1 - t0))" "$read_best")
    write_best=$(least "$((t2 - t1))" "$write_best")
    read_cpu=$(least "$(cpu_ms "$tmp/read.log")" "$read_cpu")
    write_cpu=$(least "$(cpu_ms "$tmp/write.log")" "$write_cpu")
  done
  awk -v r="$read_best" -v w="$write_best" -v rc="$read_cpu" -v wc="$write_cpu" \
    'BEGIN { printf "%.3f %.3f", (w - r) / 1e6, wc - rc }'
}

# Usage: report <label> <benchmark name> <peer_ms output>
report() {
  label=$1 ours=$(ours_ms "$2" 3) ours_cpu=$(ours_ms "$2" 4)
  # shellcheck disable=SC2086 # the wall and processor times
  set -- $3
  awk -v l="$label" -v o="$ours" -v oc="$ours_cpu" -v t="$1" -v tc="$2" 'BEGIN {
    printf "%-26s ours %8.2f ms (cpu %8.2f)   ffmpeg %8.2f ms (cpu %8.2f)   ours/ffmpeg %.2f (cpu %.2f)\n",
      l, o, oc, t, tc, o / t, oc / tc }'
}

report "GIF, one optimised palette" BM_GifExport50Frames \
  "$(peer_ms "$png" -filter_complex "[0:v]split[a][b];[a]palettegen=max_colors=256:stats_mode=full[p];[b][p]paletteuse=dither=none" "$tmp/peer.gif")"
report "AVI, uncompressed" BM_AviExport50FramesUncompressed \
  "$(peer_ms "$raw" -c:v rawvideo -pix_fmt bgr24 "$tmp/peer_raw.avi")"
report "AVI, MJPEG q 9" BM_AviExport50FramesMjpeg \
  "$(peer_ms "$raw" -c:v mjpeg -pix_fmt yuvj420p -q:v 9 "$tmp/peer_mjpeg.avi")"
