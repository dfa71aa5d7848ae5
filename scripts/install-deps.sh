#!/usr/bin/env bash
# Installs the system packages Vistamor builds, tests and runs with.
# Debian (and derivatives) only; installs just what is missing; unattended.
# --with-fuzz adds the optional packages of the fuzz build.
set -euo pipefail

PACKAGES=(
  qt6-base-dev libqt6opengl6-dev fonts-liberation2 fonts-dejavu-core
  xvfb xauth x11-utils imagemagick libjpeg62-turbo-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev ffmpeg
  libosmesa6-dev libglu1-mesa-dev libfreetype-dev libfontconfig-dev libpng-dev
  libsdl2-dev libsdl2-mixer-dev timgm6mb-soundfont
  pkg-config ninja-build cmake g++ libgtest-dev libgmock-dev libbenchmark-dev
  libgif-dev gifsicle shared-mime-info desktop-file-utils xdg-utils python3 bc xdotool openbox
)

if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
  echo "This installer knows Debian's apt only. Install the equivalents of:" >&2
  printf '  %s\n' "${PACKAGES[@]}" >&2
  exit 1
fi

# Only for live fuzzing (the fuzz preset): clang with its libFuzzer and sanitizer runtimes.
OPTIONAL=(clang clang-14 libclang-rt-14-dev)
if [[ ${1:-} == --with-fuzz ]]; then
  PACKAGES+=("${OPTIONAL[@]}")
fi

# One query for all packages: dpkg-query names the ones it knows (unknown names only go to
# stderr and make it fail, which is expected on a fresh machine).
declare -A installed=()
while read -r name status; do
  if [[ "$status" == "install ok installed" ]]; then installed[$name]=1; fi
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)
missing=()
for p in "${PACKAGES[@]}"; do
  [[ -n "${installed[$p]:-}" ]] || missing+=("$p")
done

if [[ ${#missing[@]} -eq 0 ]]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=()
if [[ $(id -u) -ne 0 ]]; then
  if command -v sudo >/dev/null 2>&1; then SUDO=(sudo); else
    echo "Run as root or install sudo; missing packages: ${missing[*]}" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
