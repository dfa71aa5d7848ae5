#!/usr/bin/env bash
# A sprite with 3D text, made in the real builder under a virtual display with a window manager
# and driven only through X events: Insert > "Sprite with 3D Text...", the designer confirmed,
# the whole picture taken in "Image Size", the scene saved, quit, and opened again with the 3D
# text frame on the canvas. Then the same command in a copy of the program folder without the
# designer module must show "OpenGL not found", which any key closes, and nothing else.
# Screenshots of every stage stay in the artefact folder.
# Usage: vistabuild_text3d_journey.sh <vistabuild> <artefact folder>
set -euo pipefail

# shellcheck source=journey_lib.sh
. "$(dirname "$0")/journey_lib.sh"
journey_begin text3d-journey "$@"
scene="$home/text3d.vmd"

# Insert > "Sprite with &3D Text..." in the main window until the window named shows.
insert_3d_text() {
  retry 20 "has_window \"$2\"" \
    "xdotool windowactivate --sync $1 key alt+i; sleep 0.3; xdotool key 3" ||
    fail "Insert > Sprite with 3D Text... did not open \"$2\""
}

start_window_manager

start_builder
main=$(wait_window Vistamor)
dismiss_start_wizard
insert_3d_text "$main" "3D Text"
designer=$(window_named "3D Text")
sleep 1 # the first render
shot 01-designer

# OK is the designer's default button: it renders the view off screen and asks for the crop.
retry 15 'has_window "Image Size"' 'xdotool windowactivate --sync "$designer" key Return' ||
  fail "the designer's OK did not open \"Image Size\""
crop=$(window_named "Image Size")
sleep 0.5
shot 02-image-size
retry 15 '! has_window "3D Text"' 'xdotool windowactivate --sync "$crop" key Return' ||
  fail "\"Image Size\" and the designer did not close on OK"
has_window "Image Size" && fail "\"Image Size\" stayed open"
editor=$(wait_window "Sprite Properties")
sleep 0.5
shot 03-frame-added

# Save under a typed name; the file keeps the frame's design.
retry 10 'has_window "Save Animation"' 'xdotool windowactivate --sync "$main" key ctrl+s' ||
  fail "Ctrl+S did not open \"Save Animation\""
save=$(window_named "Save Animation")
retry 15 'has_window "Vistamor - text3d.vmd"' \
  'xdotool windowactivate --sync "$save" key ctrl+a type --delay 5 "$scene"; xdotool key Return' ||
  fail "the scene was not saved under its name"
[ -s "$scene" ] || fail "no scene file was written"
# The frame's 3D text settings: the text and the font, short strings one after the other.
python3 - "$scene" <<'CHECK' || fail "the saved scene holds no 3D text settings"
import sys
sys.exit(0 if b"\x0dSimple string\x05Arial" in open(sys.argv[1], "rb").read() else 1)
CHECK
stop_builder

# Opened again: the sprite's 3D text frame is drawn on the canvas before any Play. The default
# design is light text on black, so the canvas shows a black area with the text's colours in it.
start_builder "$scene"
main=$(wait_window "Vistamor - text3d.vmd")
text_on_canvas() {
  local image="$shots/04-reopened.png" box
  import -window root "$image"
  [ "$(count_colour "$image" 'rgb(0,0,0)')" -gt 20000 ] || return 1
  box=$(convert "$image" -fill white +opaque 'rgb(0,0,0)' -fill black -opaque 'rgb(0,0,0)' \
    -negate -format %@ info:)
  convert "$image" -crop "$box" +repage "$home/frame.png"
  # Lit glyphs: pixels well away from black inside the frame's box.
  [ "$(convert "$home/frame.png" -colorspace gray -threshold 50% -format '%[fx:round(mean*w*h)]' \
    info:)" -gt 500 ]
}
poll 15 text_on_canvas || fail "the reopened scene shows no 3D text frame"
stop_builder

# The same command from a copy of the program folder that lacks the designer module.
bin=$(dirname "$program")
copy="$home/program"
mkdir "$copy"
for f in "$bin"/*; do
  [ "$(basename "$f")" = Glyphon.dll ] || cp -a "$f" "$copy/"
done
program="$copy/$(basename "$program")"
start_builder
main=$(wait_window Vistamor)
dismiss_start_wizard
insert_3d_text "$main" "OpenGL not found"
missing=$(window_named "OpenGL not found")
sleep 0.5
shot 05-opengl-not-found
has_window "3D Text" && fail "a designer opened without the module"
# Any key released closes it.
retry 10 '! has_window "OpenGL not found"' 'xdotool windowactivate --sync "$missing" key space' ||
  fail "a key did not close \"OpenGL not found\""
has_window "Vistamor" || fail "the main window changed its caption"
shot 06-after
stop_builder
echo "3D text designed, cropped, saved and reopened on the canvas; without the module" \
  "\"OpenGL not found\"; screenshots in $shots"
