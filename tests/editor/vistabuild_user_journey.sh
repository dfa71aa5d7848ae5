#!/usr/bin/env bash
# A new user's first scene, made in the real builder under a virtual display with a window
# manager and driven only through X events (keys, clicks, typed file names):
#   new scene; "Animation Properties" with a start colour chosen in the colour pop-up; a sprite
#   from two picture files; a Linear motion; a second of play; save; the "Options" dialog on its
#   "File Locations" page; quit; a new start with the saved file on the command line.
# Then the screen must show, before any Play, the chosen background colour on the canvas and
# the sprite's pixels on it, also while a file dialog is open beside it. Screenshots of every
# stage stay in the artefact folder.
# Usage: vistabuild_user_journey.sh <vistabuild> <artefact folder>
set -euo pipefail

# shellcheck source=journey_lib.sh
. "$(dirname "$0")/journey_lib.sh"
journey_begin journey "$@"

# The swatch chosen in the pop-up (index 25 of the 7 x 4 grid: row 3, column 4) and its colour.
swatch_row=3 swatch_column=4 chosen='rgb(128,128,255)'
# The two frames of the sprite.
convert -size 48x32 'xc:rgb(255,0,0)' "BMP3:$home/first.bmp"
convert -size 48x32 'xc:rgb(0,255,0)' "BMP3:$home/second.bmp"
scene="$home/journey.vmd"

start_window_manager

start_builder
main=$(wait_window Vistamor)
dismiss_start_wizard
xdotool windowactivate --sync "$main" key ctrl+n

# "Animation Properties": "Set Color..." of the fill's start colour opens the pop-up; a click on
# a swatch chooses the colour and closes it; Enter confirms the dialog.
retry 15 'has_window "Animation Properties"' 'xdotool windowactivate --sync "$main" key ctrl+b' ||
  fail "Ctrl+B did not open \"Animation Properties\""
props=$(window_named "Animation Properties")
# The start colour's "Set Color..." button on the "Background" page.
retry 10 'has_popup 136 163' \
  'xdotool windowactivate --sync "$props" mousemove --window "$props" 178 159 click 1' ||
  fail "the colour pop-up did not open"
popup=$(popup_sized 136 163)
shot 01-colour-popup
popup_shown() { xwininfo -id "$popup" 2>/dev/null | grep -q IsViewable; }
cell_x=$((20 + 16 * swatch_column + 8)) cell_y=$((2 + 16 * swatch_row + 8))
retry 10 '! popup_shown' \
  'if popup_shown; then xdotool mousemove --window "$popup" $cell_x $cell_y click 1; fi' ||
  fail "a swatch click did not close the pop-up"
xdotool windowactivate --sync "$props" key Return
poll 10 eval '! has_window "Animation Properties"' ||
  fail "\"Animation Properties\" did not close"

# A sprite of two frames: Insert > "Blank Sprite...", then Insert > Insert Frame > "Picture...",
# with both files typed into the open dialog.
retry 10 'has_other_window Vistamor' 'xdotool windowactivate --sync "$main" key alt+i' ||
  fail "the Insert menu did not open"
xdotool key b Return
editor=$(wait_window "Sprite Properties")
retry 10 'has_other_window "Vistamor|Sprite Properties"' \
  'xdotool windowactivate --sync "$main" key alt+i' || fail "the Insert menu did not open"
xdotool key Down Down Right Return
open=$(wait_window Open)
files="\"$home/first.bmp\" \"$home/second.bmp\""
retry 15 '! has_window Open' \
  'xdotool windowactivate --sync "$open" key ctrl+a type --delay 5 "$files"; xdotool key Return' ||
  fail "the open dialog did not take the two files"
shot 02-sprite

# A Linear motion: the "&Motion" page, "Add new Motion" (the first tool button of the page), then
# Linear, the second of the six kinds in the chooser that opens at the pointer.
retry 10 'has_popup 113 289' \
  'xdotool windowactivate --sync "$editor" key alt+m mousemove --window "$editor" 15 55 click 1' ||
  fail "the motion kinds did not open"
# The chooser is 113 x 289 with six cells of 48 pixels, each a picture above its name.
kinds=$(popup_sized 113 289)
kinds_shown() { xwininfo -id "$kinds" 2>/dev/null | grep -q IsViewable; }
retry 10 '! kinds_shown' \
  'if kinds_shown; then xdotool mousemove --window "$kinds" 56 $((48 + 18)) click 1; fi' ||
  fail "no motion kind was chosen"

# A second of play (Ctrl+Space starts and stops), then Save under a typed name.
xdotool windowactivate --sync "$main" key ctrl+space
sleep 1 # the second of play itself
xdotool key ctrl+space
shot 03-played
retry 10 'has_window "Save Animation"' 'xdotool windowactivate --sync "$main" key ctrl+s' ||
  fail "Ctrl+S did not open \"Save Animation\""
save=$(window_named "Save Animation")
retry 15 'has_window "Vistamor - journey.vmd"' \
  'xdotool windowactivate --sync "$save" key ctrl+a type --delay 5 "$scene"; xdotool key Return' ||
  fail "the scene was not saved under its name"
[ -s "$scene" ] || fail "no scene file was written"

# "&Options..." (Ctrl+J) turned to its "File Locations" page, then closed by Escape.
main=$(window_named "Vistamor - journey.vmd")
retry 10 'has_window Options' 'xdotool windowactivate --sync "$main" key ctrl+j' ||
  fail "Ctrl+J did not open \"Options\""
options=$(window_named Options)
xdotool windowactivate --sync "$options" key alt+l
sleep 0.5
shot 03b-options-file-locations
xdotool windowactivate --sync "$options" key Escape
poll 10 eval '! has_window Options' || fail "Escape did not close \"Options\""

# File > Exit: a saved scene closes without a question.
main=$(window_named "Vistamor - journey.vmd")
retry 10 'has_other_window "Vistamor - journey.vmd|Sprite Properties"' \
  'xdotool windowactivate --sync "$main" key alt+f' || fail "the File menu did not open"
xdotool key e
poll 20 gone || fail "the builder did not end after File > Exit"
wait "$builder" || fail "the builder ended with an error"
builder=

# A new start with the saved file. Before any Play the canvas must show the chosen background
# and the sprite's first frame at its first step.
start_builder "$scene"
wait_window "Vistamor - journey.vmd" >/dev/null
canvas_ok() {
  import -window root "$shots/04-reopened.png"
  [ "$(count_colour "$shots/04-reopened.png" "$chosen")" -gt 1000 ] || return 1
  local box
  box=$(convert "$shots/04-reopened.png" -fill black +opaque "$chosen" -format %@ info:)
  convert "$shots/04-reopened.png" -crop "$box" +repage "$home/canvas.png"
  # Either picture may be the first frame: the open dialog hands the files over in its own order.
  [ $(($(count_colour "$home/canvas.png" 'rgb(255,0,0)') +
    $(count_colour "$home/canvas.png" 'rgb(0,255,0)'))) -gt 100 ]
}
if ! poll 10 canvas_ok; then
  [ "$(count_colour "$shots/04-reopened.png" "$chosen")" -gt 1000 ] ||
    fail "the reopened scene's canvas does not have the colour chosen in the pop-up"
  fail "the reopened scene shows no sprite before Play"
fi
# A modal file dialog over the window leaves the canvas as it was, also while the scene plays
# and the canvas is drawn again under the dialog: Play, File > Open, the dialog moved off the
# canvas, then the same check on the screen as it is with the dialog up.
main=$(window_named "Vistamor - journey.vmd")
xdotool windowactivate --sync "$main" key ctrl+space
retry 10 'has_window Open' 'xdotool windowactivate --sync "$main" key ctrl+o' ||
  fail "Ctrl+O did not open \"Open\""
xdotool windowmove --sync "$(window_named Open)" 770 420
# Every pixel of the canvas is the background or the sprite, and the sprite is whole.
shot_with_dialog() {
  local image="$shots/05-open-dialog.png" box size sprite
  import -window root "$image"
  [ "$(count_colour "$image" "$chosen")" -gt 1000 ] || return 1
  box=$(convert "$image" -fill black +opaque "$chosen" -format %@ info:)
  convert "$image" -crop "$box" +repage "$home/canvas.png"
  size=$(convert "$home/canvas.png" -format '%[fx:w*h]' info:)
  sprite=$(($(count_colour "$home/canvas.png" 'rgb(255,0,0)') +
    $(count_colour "$home/canvas.png" 'rgb(0,255,0)')))
  [ "$sprite" -ge $((48 * 32)) ] &&
    [ $(($(count_colour "$home/canvas.png" "$chosen") + sprite)) -eq "$size" ]
}
sleep 1 # steps played under the dialog
poll 10 shot_with_dialog || fail "the canvas lost its picture under the open dialog"
xdotool key Escape
poll 10 eval '! has_window Open' || fail "Escape did not close \"Open\""
kill -TERM "$builder"
poll 20 gone || fail "the builder did not end after SIGTERM"
builder=
echo "colour chosen in the pop-up, sprite made, played, saved, reopened with both on the canvas," \
  "kept under the open dialog;" \
  "screenshots in $shots"
