#!/usr/bin/env bash
# Installs what is missing, builds the builder and starts it; arguments go to the builder
# (a scene file to open).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset ci >/dev/null
cmake --build --preset ci -j "$(nproc)" --target vistabuild
program=build/ci/bin/vistabuild
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display found: starting the builder in a virtual X display (xvfb-run)." >&2
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$program" "$@"
fi
exec "$program" "$@"
