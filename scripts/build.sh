#!/usr/bin/env bash
# Builds the web UI, the development service and the native targets (the
# program embeds the web build). Arguments name CMake targets (default: all);
# scripts/run.sh asks only for the shipped program. Incremental: fast when
# nothing changed. WEB_DIST moves the web build out of web/dist, so that
# several build folders can be built side by side. VELTO_BUILD_PARTS=web builds
# only the web UI and the service, =native only the CMake targets on the web
# build already made (the test command starts the sanitizer builds between).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/env.sh
WEB_DIST=$(realpath -m "${WEB_DIST:-web/dist}")
# The page names the support address the back end sends to: one value for both.
VELTO_SUPPORT_ADDRESS=${VELTO_SUPPORT_ADDRESS:-$(sed -n 's/^set(VELTO_SUPPORT_ADDRESS "\([^"]*\)".*/\1/p' CMakeLists.txt)}
export VELTO_SUPPORT_ADDRESS

PARTS=${VELTO_BUILD_PARTS:-all}
case $PARTS in all | web | native) ;; *) echo "build: VELTO_BUILD_PARTS is all, web or native, not $PARTS" >&2; exit 1 ;; esac

if [ "$PARTS" != native ]; then
  npm run build -w web -- --outDir "$WEB_DIST" --emptyOutDir
  # The service is rebuilt only when a source (its own, or the wire schemas and
  # types it is built with) is newer than its build: a test run may be using that
  # build right now.
  if [ ! -f devservice/dist/main.js ] ||
    [ -n "$(find devservice/src devservice/tsconfig.json devservice/package.json wire/src wire/tsconfig.json wire/package.json -newer devservice/dist/main.js -print -quit)" ]; then
    npm run build -w devservice
  fi
fi
[ "$PARTS" != web ] || exit 0

cmake -S . -B "$BUILD_DIR" -G Ninja \
  -DVELTO_WEB_DIST="$WEB_DIST" \
  -DVELTO_SUPPORT_ADDRESS="$VELTO_SUPPORT_ADDRESS" \
  -DVELTO_SERVICE_ORIGIN="$VELTO_DEV_ORIGIN" \
  -DVELTO_SPEEDTEST_URL="$VELTO_DEV_ORIGIN/speedtest/__down?bytes=3000000" >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$BUILD_DIR" -j "$JOBS" "${targets[@]}"
