#!/usr/bin/env bash
# The sprite list's pop-up menu and the sprite clipboard between two running builders, under a
# virtual display with a window manager and driven only through X events: a scene of three
# sprites from the command line; a right click on the second row of the list selects that
# sprite and opens the menu over it (screenshot kept), Escape closes it; Ctrl+C copies the
# sprite; a second builder started with a new scene takes it with Ctrl+V, and its sprite list
# then shows the sprite's thumbnail (screenshot kept).
# Usage: vistabuild_sprite_clipboard.sh <vistabuild> <artefact folder> <scene file>
set -euo pipefail

# shellcheck source=journey_lib.sh
. "$(dirname "$0")/journey_lib.sh"
if [ "${1:-}" != --inside ]; then
  run_in_virtual_display "$0" "$1" "$2" "$3"
  exit $?
fi

program=$2
artefacts=$3
home=$4
cp "$5" "$home/"
scene="$home/$(basename "$5")"
shots="$artefacts/sprite_clipboard" # a failure's screenshot
mkdir -p "$shots"
shot="$artefacts/sprite_list_popup.png"
rm -f "$shot"

# A visible window of the builder other than the named one: the pop-up menu.
popup() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$builder" 2>/dev/null); do
    [ "$(xdotool getwindowname "$id")" = "$1" ] || { echo "$id"; return 0; }
  done
  return 1
}
has_popup() { popup "$1" >/dev/null; }

start_window_manager

caption="Vistamor - $(basename "$scene")"
"$program" "$scene" &
builder=$!
poll 20 has_window "$caption" || fail "no window \"$caption\""
main=$(window_named "$caption")
sleep 1

# The list is the left column under the tool bar: the grey header row "Sprites:", then one
# thumbnail row per sprite. The header's top is found on the screen; the second row's middle
# lies a header and a half of a row below it.
import -window "$main" "$home/main.png"
top=$(convert "$home/main.png" -crop 1x400+56+0 +repage txt:- |
  awk -F'[,:]' '/#C0C0C0/ && !found { print $2; found = 1 }')
[ -n "$top" ] || fail "the sprite list's header was not found"
y=$((top + 60))
for i in $(seq 1 5); do
  xdotool windowactivate --sync "$main" mousemove --window "$main" 56 "$y" click 3
  poll 3 has_popup "$caption" && break
done
has_popup "$caption" || fail "the sprite list's pop-up did not open"
sleep 0.5
import -window root "$shot"
menu=$(popup "$caption")
echo "pop-up $(xwininfo -id "$menu" | grep -E 'Width|Height' | tr -s ' ' | tr '\n' ' ')"
xdotool key Escape
poll 5 eval '! has_popup "$caption"' || fail "Escape did not close the pop-up"

# Ctrl+C in the first builder copies the selected sprite; the second builder pastes it.
xdotool windowactivate --sync "$main" key ctrl+c
second=
trap 'if [ -n "$second" ]; then kill -KILL "$second" 2>/dev/null; fi; cleanup' EXIT
"$program" &
second=$!
second_main() { xdotool search --all --onlyvisible --pid "$second" --name "^Vistamor\$" 2>/dev/null | head -1; }
poll 20 eval '[ -n "$(second_main)" ]' || fail "no window of the second builder"
other=$(second_main)
dismiss_start_wizard "$second"
sleep 1
# The first row below the header: white while the list is empty, the thumbnail once pasted.
first_row_shows_sprite() {
  import -window "$other" "$home/second.png"
  local mean
  mean=$(convert "$home/second.png" -crop "100x20+6+$((top + 18))" +repage -colorspace gray \
    -format '%[fx:mean]' info:)
  awk -v m="$mean" 'BEGIN { exit !(m < 0.9) }'
}
first_row_shows_sprite && fail "the second builder's list is not empty at start"
for i in $(seq 1 5); do
  xdotool windowactivate --sync "$other" key ctrl+v
  poll 3 first_row_shows_sprite && break
done
first_row_shows_sprite || fail "the sprite copied in one builder did not paste into the other"
import -window root "$artefacts/sprite_pasted_into_second_builder.png"

# The second builder holds an unsaved change and would ask about it: it is simply ended.
{ kill -KILL "$second" && wait "$second"; } 2>/dev/null || true
second=
kill -TERM "$builder"
poll 20 eval '! kill -0 "$builder" 2>/dev/null' || fail "the builder did not end after SIGTERM"
builder=
echo "the sprite list's pop-up opened over a selected sprite; the sprite copied in one builder" \
  "pasted into another; screenshots in $artefacts"
