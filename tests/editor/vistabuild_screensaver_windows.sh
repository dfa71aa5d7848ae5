#!/usr/bin/env bash
# The produced screensaver's Settings and About windows customised in the real builder under a
# virtual display with a window manager, driven only through X events: Create > "Customize
# Settings window..." opens the mock-up on the screen, a new title is typed into it and kept with
# OK; its mock "About" button opens the About mock-up over it. The scene saved with Ctrl+S then
# holds the new title. Screenshots of both windows stay in the artefact folder.
# Usage: vistabuild_screensaver_windows.sh <vistabuild> <artefact folder> <scene file>
set -euo pipefail

# shellcheck source=journey_lib.sh
. "$(dirname "$0")/journey_lib.sh"
journey_begin screensaver-windows "$@"
cp "$5" "$home/scene.vmd"
chmod u+w "$home/scene.vmd"

# The window lies whole inside the screen.
on_screen() {
  local x y w h
  eval "$(xdotool getwindowgeometry --shell "$1")"
  x=$X y=$Y w=$WIDTH h=$HEIGHT
  [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 1024 ] && [ $((y + h)) -le 768 ]
}

start_window_manager

start_builder "$home/scene.vmd"
main=$(wait_window "Vistamor - scene.vmd")

# Create > "Customize Settings window...": the fourth item from the menu's end.
retry 15 'has_window "Settings Window"' \
  'xdotool windowactivate --sync "$main" key alt+c; sleep 0.3; xdotool key Up Up Up Up Up Up Return' ||
  fail "Create > Customize Settings window... did not open \"Settings Window\""
settings=$(window_named "Settings Window")
on_screen "$settings" || fail "the Settings window is not inside the screen"
shot 01-settings-window

# This scene keeps its mock buttons hidden: tick "About" button visible (beside the mock window's
# top right), click into the mock window's title bar and type a new title; Return is OK.
xdotool mousemove --window "$settings" 380 46 click 1
sleep 0.3
xdotool mousemove --window "$settings" 150 42 click 1
sleep 0.3
xdotool key ctrl+a type --delay 5 "Garden Settings"
shot 02-title-typed

# The mock "About" button, now at the bottom right of the mock window, opens the About mock-up;
# Escape closes it again.
about_button() { xdotool mousemove --window "$settings" 300 298 click 1; }
retry 10 'has_window "About Window"' about_button || fail "the mock About button did not open \"About Window\""
about=$(window_named "About Window")
on_screen "$about" || fail "the About window is not inside the screen"
shot 03-about-window
xdotool windowactivate --sync "$about" key Escape
poll 10 eval '! has_window "About Window"' || fail "Escape did not close the About window"

xdotool windowactivate --sync "$settings" key Return
poll 10 eval '! has_window "Settings Window"' || fail "OK did not close the Settings window"

xdotool windowactivate --sync "$main" key ctrl+s
poll 20 grep -q "Garden Settings" "$home/scene.vmd" || fail "the saved scene has not the new title"
kill -TERM "$builder"
poll 20 gone || fail "the builder did not end after SIGTERM"
builder=
echo "Settings and About windows customised through the Create menu; screenshots in $shots"
