#!/usr/bin/env bash
# Runs a command in a new virtual X display of its own and ends the display afterwards.
# The X server picks a free display number itself (-displayfd) and reports it once it accepts
# connections: several displays started side by side then never share a number, as they can when
# each caller guesses the first free number from the lock files.
# The server never resets (-noreset): by default it resets whenever its last client leaves, and a
# client connecting during the reset is dropped, as happens when a test's short-lived tools (xwininfo,
# xdotool) come and go while the program under test connects.
# Usage: virtual_display.sh <width>x<height>x<depth> <command> [arguments...]
set -uo pipefail
screen=$1
shift
dir=$(mktemp -d)
server=
end_display() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$dir"
}
trap end_display EXIT
trap 'exit 143' TERM INT

# The server takes every cookie of its file, whatever display the entry names; the entry for the
# real number follows once the server has chosen it.
cookie=$(mcookie)
export XAUTHORITY="$dir/auth"
: >"$XAUTHORITY"
xauth -q add :0 MIT-MAGIC-COOKIE-1 "$cookie"
mkfifo "$dir/number"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset -auth "$XAUTHORITY" \
  3>"$dir/number" 2>"$dir/server.log" &
server=$!
number=
read -r -t 120 number <"$dir/number"
if [ -z "$number" ]; then
  echo "the virtual display did not start:" >&2
  tail -n 20 "$dir/server.log" >&2
  exit 1
fi
xauth -q add ":$number" MIT-MAGIC-COOKIE-1 "$cookie"
DISPLAY=":$number" "$@"
status=$?
if [ $status != 0 ]; then
  echo "the virtual display :$number reported:" >&2
  tail -n 20 "$dir/server.log" >&2
fi
exit $status
