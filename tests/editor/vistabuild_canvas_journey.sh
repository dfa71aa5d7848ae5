#!/usr/bin/env bash
# Editing on the canvas in the real builder under a virtual display with a window manager,
# driven only through X events: a scene of three bouncing discs from the command line; the
# sprite properties panel docked through View > "Show/Hide Sprite Properties Panel"; a click on
# the red disc selects it, which puts the sprite box round it and the effect box, with the
# Bounce glyph, round its area; the pointer then rests on the canvas so that the read-out shows
# it (screenshot kept). Then View > "Auto Hide Sprite Properties Panel": the pointer left over
# the canvas collapses the panel to its strip, and the pointer on the strip brings it back
# (screenshots kept).
# Usage: vistabuild_canvas_journey.sh <vistabuild> <artefact folder> <scene file>
set -euo pipefail

# shellcheck source=journey_lib.sh
. "$(dirname "$0")/journey_lib.sh"
journey_begin canvas-journey "$@"
cp "$5" "$home/scene.vmd"

# The colours to look for: the scene's ground and its red disc (its thumbnail in the sprite
# list has it too, so the disc is looked for inside the scene), the effect box's lime handles,
# the Bounce glyph's ground.
ground='rgb(40,60,140)' disc='rgb(230,40,40)' lime='rgb(0,255,0)' glyph='rgb(255,255,240)'

start_window_manager

start_builder "$home/scene.vmd"
main=$(wait_window "Vistamor - scene.vmd")
sleep 1
window_shot() { import -window "$main" "$home/$1.png"; }
# The box "WxH+X+Y" round every pixel of a colour in a picture.
box_of() { convert "$1" -fill black +opaque "$2" -fill white -opaque "$2" -format %@ info:; }
# The colour of the pixel at x, y of a picture of the main window.
pixel() { convert "$home/$1.png" -format "%[pixel:p{$2,$3}]" info:; }

# View > "Show/Hide Sprite &Properties Panel" docks the panel: the editor's pages then fill
# the right of the window.
window_shot collapsed
width=$(convert "$home/collapsed.png" -format %w info:)
height=$(convert "$home/collapsed.png" -format %h info:)
probe_x=$((width - 60)) probe_y=$((height / 2))
collapsed_colour=$(pixel collapsed "$probe_x" "$probe_y")
docked() {
  window_shot docked
  [ "$(pixel docked "$probe_x" "$probe_y")" != "$collapsed_colour" ]
}
retry 15 docked 'xdotool windowactivate --sync "$main" key alt+v; sleep 0.3; xdotool key p' ||
  fail "View > Show/Hide Sprite Properties Panel did not dock the panel"
has_window "Sprite Properties" && fail "the docked panel left the editor's own window open"

# A click on the red disc selects it.
window_shot before
[ "$(count_colour "$home/before.png" "$glyph")" -eq 0 ] || fail "a glyph shows before any selection"
read -r sw sh sx sy <<<"$(box_of "$home/before.png" "$ground" | tr 'x+' '  ')"
[ "$sw" -eq 320 ] && [ "$sh" -eq 200 ] || fail "the scene is not on the canvas at its size"
convert "$home/before.png" -crop "${sw}x${sh}+$sx+$sy" +repage "$home/scene.png"
read -r w h x y <<<"$(box_of "$home/scene.png" "$disc" | tr 'x+' '  ')"
[ "$w" -gt 10 ] || fail "the red disc was not found on the canvas"
x=$((x + sx)) y=$((y + sy))
selected() {
  window_shot selected
  [ "$(count_colour "$home/selected.png" "$glyph")" -gt 300 ]
}
retry 10 selected \
  'xdotool mousemove --window "$main" $((x + w / 2)) $((y + h / 2)) click 1' ||
  fail "a click on the disc did not show the effect box with its glyph"
# The pointer rests a little beside the disc for the read-out.
xdotool mousemove --window "$main" $((x + w / 2 + 3)) $((y + h / 2 + 3))
sleep 0.5
shot 01-selected-docked
import -window root "$home/screen.png"
[ "$(count_colour "$home/screen.png" "$lime")" -gt "$(count_colour "$home/before.png" "$lime")" ] ||
  fail "the effect box's lime handles are not on the screen"

# View > "Auto Hide Sprite Properties Panel"; the pointer over the canvas then collapses it.
xdotool windowactivate --sync "$main" key alt+v
sleep 0.3
xdotool key u
xdotool mousemove --window "$main" $((x + w / 2 + 6)) $((y + h / 2 + 6))
poll 10 eval '! docked' || fail "the panel did not hide by itself"
shot 02-auto-hidden
# The pointer on the strip at the right brings it back.
xdotool mousemove --window "$main" $((width - 6)) $((height / 2))
poll 10 docked || fail "the pointer on the strip did not bring the panel back"
shot 03-shown-on-hover

kill -TERM "$builder"
poll 20 gone || fail "the builder did not end after SIGTERM"
builder=
echo "panel docked, disc selected with its boxes and glyph, panel hidden and shown by the" \
  "pointer; screenshots in $shots"
