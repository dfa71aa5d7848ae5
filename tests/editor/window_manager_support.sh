# Shared by the scripts that drive the real builder under a virtual display with a window
# manager: the builder's and the window manager's clean-up, failure with a screenshot, polling
# and finding the builder's windows by caption. Source it after setting failure_shot (the
# screenshot a failure keeps); then start_window_manager, and set builder to the builder's pid.

wm= builder=
cleanup() {
  [ -n "$builder" ] && kill -KILL "$builder" 2>/dev/null
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  return 0
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*" >&2
  import -window root "$failure_shot" 2>/dev/null || true
  exit 1
}

# Polls a command every 0.1 s for at most $1 seconds.
poll() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# The builder's visible window whose caption matches the pattern exactly.
window_named() { xdotool search --all --onlyvisible --pid "$builder" --name "^$1\$" 2>/dev/null | head -1; }
has_window() { [ -n "$(window_named "$1")" ]; }

# The window manager first: title bars, activation and stacking as a user has them.
start_window_manager() {
  openbox --sm-disable >"$home/openbox.log" 2>&1 &
  wm=$!
  poll 10 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
    fail "the window manager did not start"
}
