#!/usr/bin/env bash
# Command 1: installs what is missing, builds, starts the local development
# service with demo data on loopback and opens the panel. Ctrl+C (or Quit in
# the panel) stops both.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/env.sh

scripts/deps.sh
scripts/build.sh velto-panel

node devservice/dist/main.js --port "$VELTO_DEV_PORT" &
service=$!
trap 'kill $service 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  curl -fsS "$VELTO_DEV_ORIGIN/api/health" >/dev/null 2>&1 && break
  sleep 0.1
done
"$BUILD_DIR/src/shell/velto-panel"
