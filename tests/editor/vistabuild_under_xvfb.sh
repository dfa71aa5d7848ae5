#!/usr/bin/env bash
# Starts the real builder in a virtual X display with its own settings and data folders, waits
# for its main window to be shown, keeps a screenshot, ends it with SIGTERM (which runs the
# close sequence) and checks that the settings were written on the way out.
# Usage: vistabuild_under_xvfb.sh <vistabuild> <artefact folder>
set -euo pipefail
program=$1
artefacts=$2
mkdir -p "$artefacts"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/runtime"
export XDG_RUNTIME_DIR="$home/runtime" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data"
export XDG_CACHE_HOME="$home/cache" VISTAMOR_REGISTRY_DIR="$home/registry"
export VISTAMOR_MESSAGEBOX_LOG="$home/boxes.log"
unset QT_QPA_PLATFORM
export QT_QPA_PLATFORM=xcb

xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -u
  "$0" & pid=$!
  # The show handler registers the .vmd association: then the window is up.
  for i in $(seq 1 200); do
    [ -e "$XDG_DATA_HOME/applications/vistamor.desktop" ] && break
    kill -0 $pid 2>/dev/null || { echo "builder ended early"; exit 1; }
    sleep 0.1
  done
  sleep 1
  import -window root "$1/vistabuild.png"
  kill -TERM $pid
  wait $pid; rc=$?
  echo "builder exit code $rc"
  exit $rc
' "$program" "$artefacts"

grep -q '"WindowState"' "$home/registry/HKEY_CURRENT_USER.json" ||
  { echo "the close sequence did not save the settings"; exit 1; }
# The screenshot shows something besides the empty screen.
spread=$(convert "$artefacts/vistabuild.png" -format '%[fx:standard_deviation]' info:)
awk -v s="$spread" 'BEGIN { exit !(s > 0.01) }' || { echo "blank screenshot ($spread)"; exit 1; }
echo "main window shown, screenshot kept in $artefacts/vistabuild.png, settings saved"
