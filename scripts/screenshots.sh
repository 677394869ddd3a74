#!/usr/bin/env bash
# Remakes the README's screenshots (docs/screenshots/*.png) from the real
# program against the development service's demo data, off screen. Builds
# nothing: run scripts/build.sh first (BUILD_DIR selects the build). Takes
# the end-to-end tests' lock, service port and private X server.
set -euo pipefail
cd "$(dirname "$0")/.."
export VELTO_SCREENSHOTS_DIR="${VELTO_SCREENSHOTS_DIR:-$PWD/docs/screenshots}"
exec e2e/run.sh scripts/screenshots.mjs
