#!/usr/bin/env bash
# Builds the web UI, the development service and the native program (which
# embeds the web build). Incremental: fast when nothing changed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/env.sh

npm run build -w web
npm run build -w devservice

cmake -S . -B "$BUILD_DIR" -G Ninja \
  -DVELTO_SERVICE_ORIGIN="$VELTO_DEV_ORIGIN" \
  -DVELTO_SPEEDTEST_URL="$VELTO_DEV_ORIGIN/speedtest/__down?bytes=3000000" >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS"
