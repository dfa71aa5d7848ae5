#!/usr/bin/env bash
# Starts the real builder in a virtual X display with its own settings and data folders, waits
# until its main window is mapped with its caption, keeps a screenshot, ends it with SIGTERM
# (which runs the close sequence) and checks that it ended by itself with exit code 0 after
# writing the settings.
# With a scene file, the builder opens it from its command line and plays it (Ctrl+Space); two
# screenshots half a second apart must differ, and the second is kept.
# Usage: vistabuild_under_xvfb.sh <vistabuild> <artefact folder> [<scene file>]
set -euo pipefail
program=$1
artefacts=$2
scene=${3:-}
mkdir -p "$artefacts"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/runtime"
export XDG_RUNTIME_DIR="$home/runtime" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data"
export XDG_CACHE_HOME="$home/cache" VISTAMOR_REGISTRY_DIR="$home/registry"
unset QT_QPA_PLATFORM
export QT_QPA_PLATFORM=xcb
caption=Vistamor
shot=vistabuild.png
if [ -n "$scene" ]; then
  cp "$scene" "$home/"
  scene="$home/$(basename "$scene")"
  caption="Vistamor - $(basename "$scene")"
  shot=vistabuild_playing.png
fi

"$(dirname "$0")/../virtual_display.sh" 1024x768x24 bash -c '
  set -u
  caption=$2 shot=$3 scene=$4
  if [ -n "$scene" ]; then "$0" "$scene" & else "$0" & fi
  pid=$!
  # The main window: a mapped top-level window with the caption that belongs to the builder.
  window=
  for i in $(seq 1 300); do
    kill -0 $pid 2>/dev/null || { echo "builder ended early"; exit 1; }
    for id in $(xwininfo -root -children 2>/dev/null | awk -v c="\"$caption\"" "index(\$0, c) { print \$1 }"); do
      if xwininfo -id "$id" | grep -q "Map State: IsViewable" &&
         xprop -id "$id" _NET_WM_PID | grep -q "= $pid\$"; then
        window=$id
      fi
    done
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "no mapped main window with the caption $caption"; kill -KILL $pid; exit 1; }
  xprop -id "$window" _NET_WM_NAME | grep -q "= \"$caption\"\$" ||
    { echo "main window caption is not $caption"; kill -KILL $pid; exit 1; }
  sleep 1
  if [ -n "$scene" ]; then
    xdotool windowfocus --sync "$window" key ctrl+space
    sleep 1
    import -window root "$1/before_$shot"
    # Half a second of playing changes the picture; a loaded machine may need a few tries.
    for i in $(seq 1 40); do
      sleep 0.5
      import -window root "$1/$shot"
      changed=$(compare -metric AE "$1/before_$shot" "$1/$shot" null: 2>&1 || true)
      [ "${changed%% *}" != 0 ] && break
    done
    rm -f "$1/before_$shot"
    echo "pixels changed while playing: $changed"
    [ "${changed%% *}" != 0 ] || { echo "the scene does not play"; kill -KILL $pid; exit 1; }
  else
    import -window root "$1/$shot"
  fi
  kill -TERM $pid
  # The close sequence ends the program by itself; one left running is a failure.
  for i in $(seq 1 200); do
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 $pid 2>/dev/null; then
    echo "builder still running 20 s after SIGTERM"
    kill -KILL $pid
    exit 1
  fi
  wait $pid; rc=$?
  echo "builder exit code $rc"
  exit $rc
' "$program" "$artefacts" "$caption" "$shot" "$scene"

grep -q '"WindowState"' "$home/registry/HKEY_CURRENT_USER.json" ||
  { echo "the close sequence did not save the settings"; exit 1; }
echo "main window mapped with its caption, screenshot kept in $artefacts/$shot," \
  "closed through its close sequence with exit code 0"
