#!/usr/bin/env bash
# Installs what is missing, builds and starts the editor.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display found: starting the editor on a virtual X display (Xvfb)." >&2
  exec xvfb-run -a build/app/quillmarsh "$@"
fi
exec build/app/quillmarsh "$@"
