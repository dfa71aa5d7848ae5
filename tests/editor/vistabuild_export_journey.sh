#!/usr/bin/env bash
# The scene straight to an AVI file, in the real builder under a virtual display with a window
# manager, driven only through X events: a playing scene opened from the command line, File >
# "Export to .AVI file...", 20 steps chosen in "Images Interval", a name typed into the save
# dialog, the compression dialog confirmed. ffprobe must then find 20 frames of the scene's size
# at its step rate. Screenshots of every stage stay in the artefact folder.
# Usage: vistabuild_export_journey.sh <vistabuild> <artefact folder> <scene file>
set -euo pipefail

# shellcheck source=journey_lib.sh
. "$(dirname "$0")/journey_lib.sh"
journey_begin export-journey "$@"
cp "$5" "$home/scene.vmd"
film="$home/film.avi"

start_window_manager

start_builder "$home/scene.vmd"
main=$(wait_window "Vistamor - scene.vmd")

# File > "Export to .AVI file...": the item just above the separator before Exit, so Up twice
# from the top of the menu.
retry 15 'has_window "Images Interval"' \
  'xdotool windowactivate --sync "$main" key alt+f; sleep 0.3; xdotool key Up Up Return' ||
  fail "File > Export to .AVI file... did not open \"Images Interval\""
interval=$(window_named "Images Interval")
xdotool windowactivate --sync "$interval" key alt+n ctrl+a type 20
shot 01-images-interval
xdotool key Return
save=$(wait_window "Export to AVI file")
retry 15 'has_window "Video Compression"' \
  'xdotool windowactivate --sync "$save" key ctrl+a type --delay 5 "$home/film.mov"; xdotool key Return' ||
  fail "the save dialog did not take the name"
compression=$(window_named "Video Compression")
shot 02-compression
xdotool windowactivate --sync "$compression" key Return
poll 30 test -s "$film" || fail "no AVI file was written"
poll 10 eval '! has_window "Video Compression"' || fail "the compression dialog stayed"
shot 03-written

probe=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries \
  stream=width,height,nb_read_frames,r_frame_rate -of csv=p=0 "$film")
[ "$probe" = "320,200,20/1,20" ] || fail "ffprobe found $probe in the film"
kill -TERM "$builder"
poll 20 gone || fail "the builder did not end after SIGTERM"
builder=
echo "scene exported to AVI through the File menu: $probe; screenshots in $shots"
