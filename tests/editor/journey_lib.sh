# The helpers of the builder's journeys under a virtual display: the private home and the
# display itself, waiting for windows and effects, screenshots, the window manager. A journey
# sources it first; the helpers inside the display use `shots` (the screenshot folder),
# `program` (the builder) and `home` (its private folder).

# Outside the display: runs the journey script again inside a new virtual display with a
# private home, as `<script> --inside <program> <artefacts> <home> <more...>`.
# Usage: run_in_virtual_display <script> <program> <artefacts> [more...]
run_in_virtual_display() {
  local script=$1 program=$2 artefacts=$3
  shift 3
  mkdir -p "$artefacts"
  journey_home=$(mktemp -d)
  trap 'rm -rf "$journey_home"' EXIT
  mkdir -m 700 "$journey_home/runtime"
  HOME="$journey_home" XDG_RUNTIME_DIR="$journey_home/runtime" \
    XDG_CONFIG_HOME="$journey_home/config" XDG_DATA_HOME="$journey_home/data" \
    XDG_CACHE_HOME="$journey_home/cache" VISTAMOR_REGISTRY_DIR="$journey_home/registry" \
    QT_QPA_PLATFORM=xcb "$(dirname "${BASH_SOURCE[0]}")/../virtual_display.sh" 1024x768x24 \
    "$script" --inside "$program" "$artefacts" "$journey_home" "$@"
}

# The opening of a journey. Outside the display it runs the script again inside one and exits
# with its status; inside it sets `program`, `artefacts`, `home` and `shots` (the screenshot
# folder <artefacts>/<name>, emptied of earlier screenshots).
# Usage: journey_begin <name> "$@"
journey_begin() {
  local name=$1
  shift
  if [ "${1:-}" != --inside ]; then
    run_in_virtual_display "$0" "$@"
    exit $?
  fi
  program=$2 artefacts=$3 home=$4
  shots="$artefacts/$name"
  mkdir -p "$shots"
  rm -f "$shots"/*.png
}

wm= builder=
cleanup() {
  [ -n "$builder" ] && kill -KILL "$builder" 2>/dev/null
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  return 0
}

fail() {
  echo "FAILED: $*" >&2
  import -window root "$shots/failure.png" 2>/dev/null || true
  exit 1
}
shot() { import -window root "$shots/$1.png"; }

# Every wait is stretched by how loaded the machine is when the journey starts (1 on an idle
# machine, one more for each processor's worth of load), so that a busy test run waits longer
# rather than failing; a passing journey is not slowed by it.
patience=$(awk -v n="$(nproc)" '{ p = 1 + int($1 / n); print (p > 8 ? 8 : p) }' /proc/loadavg)

# Polls a command every 0.1 s for at most $1 seconds (times the patience).
poll() {
  local deadline=$((SECONDS + $1 * patience))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# Runs an action and polls for its effect; a window just mapped may not take input yet, so the
# action is repeated every two seconds until the effect shows or $1 seconds have passed.
# Usage: retry <seconds> <effect command> <action command> (both as strings).
retry() {
  local deadline=$((SECONDS + $1 * patience))
  while :; do
    eval "$3"
    poll 2 eval "$2" && return 0
    [ "$SECONDS" -lt "$deadline" ] || return 1
  done
}

# The builder's visible window whose caption matches the pattern exactly.
window_named() { xdotool search --all --onlyvisible --pid "$builder" --name "^$1\$" 2>/dev/null | head -1; }
has_window() { [ -n "$(window_named "$1")" ]; }
wait_window() {
  poll "${2:-15}" has_window "$1" || fail "no window \"$1\""
  window_named "$1"
}
# A visible captionless window of the builder (a pop-up) of the given size.
popup_sized() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$builder" 2>/dev/null); do
    if xwininfo -id "$id" | grep -q "Width: $1\$" && xwininfo -id "$id" | grep -q "Height: $2\$"; then
      echo "$id"
      return 0
    fi
  done
  return 1
}
has_popup() { popup_sized "$@" >/dev/null; }
# A visible window of the builder with none of the given captions.
other_window() {
  local id name
  for id in $(xdotool search --onlyvisible --pid "$builder" 2>/dev/null); do
    name=$(xdotool getwindowname "$id")
    case "|$1|" in *"|$name|"*) ;; *) echo "$id"; return 0 ;; esac
  done
  return 1
}
has_other_window() { other_window "$@" >/dev/null; }
gone() { ! kill -0 "$builder" 2>/dev/null; }

start_builder() {
  "$program" "$@" &
  builder=$!
}
# Ends the builder as the desktop does at log-out, and waits until it has gone.
stop_builder() {
  kill -TERM "$builder"
  poll 20 gone || fail "the builder did not end after SIGTERM"
  builder=
}

# How many pixels of the colour an image has.
count_colour() {
  convert "$1" -fill black +opaque "$2" -fill white -opaque "$2" -format '%[fx:round(mean*w*h)]' info:
}

# The window manager first: title bars, activation and stacking as a user has them.
# A manager that ends before it has taken the display is started again (at most three times);
# one still starting is waited for.
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
wm_ready_or_gone() { wm_ready || ! kill -0 "$wm" 2>/dev/null; }
start_window_manager() {
  trap cleanup EXIT
  local try
  for try in 1 2 3; do
    openbox --sm-disable >>"$home/openbox.log" 2>&1 &
    wm=$!
    poll 30 wm_ready_or_gone
    wm_ready && return 0
    kill -0 "$wm" 2>/dev/null && break
  done
  fail "the window manager did not start: $(tail -n 3 "$home/openbox.log" | tr '\n' ' ')"
}

# A builder started without a scene and with the default settings opens the creation wizard
# about a second after its main window; a journey that does not use it ends it with Escape.
# Usage: dismiss_start_wizard [pid] (the builder by default)
wizard_pid=
start_wizard() {
  xdotool search --all --onlyvisible --pid "$wizard_pid" --name "^Welcome to Vistamor\$" 2>/dev/null |
    head -1
}
dismiss_start_wizard() {
  wizard_pid=${1:-$builder}
  poll 15 eval '[ -n "$(start_wizard)" ]' || fail "the start wizard did not open"
  retry 10 '[ -z "$(start_wizard)" ]' \
    'w=$(start_wizard); [ -z "$w" ] || xdotool windowactivate --sync "$w" key Escape' ||
    fail "the start wizard did not close with Escape"
}
