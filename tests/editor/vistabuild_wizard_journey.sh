#!/usr/bin/env bash
# A new user's first scene through the creation wizard, in the real builder under a virtual
# display with a window manager, driven only through X events: the wizard opens by itself at the
# first start; "own pictures", three picture files added through the picture-open dialog, the
# "Blind" transition chosen (which picks "Slideshow"), the build, Finish. The builder then shows
# the slideshow as an unnamed document that plays on its canvas, and ending the program asks to
# save it. Screenshots of the effect page and of the builder after Finish stay among the
# artefacts.
# Usage: vistabuild_wizard_journey.sh <vistabuild> <artefact folder>
set -euo pipefail

# shellcheck source=journey_lib.sh
. "$(dirname "$0")/journey_lib.sh"
journey_begin wizard-journey "$@"
colours=('rgb(255,0,0)' 'rgb(0,255,0)' 'rgb(0,0,255)')
for i in 0 1 2; do
  convert -size 64x48 "xc:${colours[$i]}" "BMP3:$home/picture$i.bmp"
done

start_window_manager
start_builder
wait_window Vistamor >/dev/null
wizard=$(wait_window "Welcome to Vistamor")

# Page 0, Next; page 1, the second way ("own pictures"), Next.
xdotool windowactivate --sync "$wizard" key Return
sleep 0.5
xdotool key Down Return
sleep 0.5
# Page 3: "Add Picture" has the focus; each picture through the open dialog.
for i in 0 1 2; do
  xdotool windowactivate --sync "$wizard" key space
  open=$(wait_window Open)
  retry 10 "! has_window Open" \
    "xdotool windowactivate --sync $open key ctrl+a type --delay 5 '$home/picture$i.bmp'; xdotool key Return" ||
    fail "the open dialog did not take picture $i"
done
xdotool windowactivate --sync "$wizard" key Return
sleep 0.5
# Page 4: the transition box has the focus; four down is "Blind".
xdotool windowactivate --sync "$wizard" key Down Down Down Down
sleep 1.5
shot 01-effect-page
# Next builds the slideshow in "Creating Animation"; then Finish.
xdotool key Return
poll 30 eval '! has_window "Creating Animation"' || fail "the build did not end"
sleep 1
retry 15 '! has_window "Welcome to Vistamor"' \
  'xdotool windowactivate --sync "$wizard" key Return' || fail "Finish did not close the wizard"
main=$(wait_window "Vistamor - noname.vmd")
xdotool windowactivate --sync "$main" key ctrl+space
# The first picture shows whole until the blind to the second begins (about two seconds at
# 20 steps a second), and again each pass: looked for from the start of play, not at a set time.
red=0
first_picture_shown() {
  shot 02-builder-after-finish
  red=$(count_colour "$shots/02-builder-after-finish.png" 'rgb(255,0,0)')
  [ "$red" -gt 2000 ]
}
poll 30 first_picture_shown || fail "the slideshow's first picture is not on the canvas ($red red pixels)"

# Ending the program asks to save the new scene; No lets it go.
kill -TERM "$builder"
box=$(wait_window Vistamor)
shot 03-save-question
xdotool windowactivate --sync "$box" key n
poll 20 gone || fail "the builder did not end after No"
builder=
echo "slideshow made through the wizard and shown on the canvas; screenshots in $shots"
