#!/usr/bin/env bash
# Builds the C++ unit tests with AddressSanitizer + UndefinedBehaviorSanitizer
# ($BUILD_DIR-asan, every test) and with ThreadSanitizer ($BUILD_DIR-tsan, the
# tests of the concurrent parts), runs them and fails on any finding. Only the
# test program and what it links are built: no shell, no benchmarks, no web
# build. BUILD_DIR (default build) names the folders, so that builds of
# several folders side by side never share one; ASAN_DIR and TSAN_DIR override.
# --builds-only builds both and runs nothing (the test command builds them
# beside its main build, then runs this script, which then only tests).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/env.sh

ASAN_DIR=${ASAN_DIR:-$BUILD_DIR-asan}
TSAN_DIR=${TSAN_DIR:-$BUILD_DIR-tsan}

# The core embeds the web build: these builds take the one scripts/build.sh
# made (one of the tests reads it) and never run the web build themselves.
WEB_DIST=$(realpath -m "${WEB_DIST:-web/dist}")
if [ ! -f "$WEB_DIST/index.html" ]; then
    echo "test-sanitizers: no web build in $WEB_DIST (run scripts/build.sh first)" >&2
    exit 1
fi

build() { # <dir> <sanitizers>
    # -O1: the sanitizers' usual level; -O2 adds compile time and little here.
    cmake -S . -B "$1" -G Ninja \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
        -DVELTO_SANITIZE="$2" -DVELTO_BUILD_SHELL=OFF -DVELTO_BUILD_BENCH=OFF \
        -DVELTO_WEB_DIST="$WEB_DIST" \
        -DVELTO_SERVICE_ORIGIN="$VELTO_DEV_ORIGIN" \
        -DVELTO_SPEEDTEST_URL="$VELTO_DEV_ORIGIN/speedtest/__down?bytes=3000000" >/dev/null
    cmake --build "$1" -j "$JOBS" --target velto_core_tests
}

if [ "${1:-}" = --build-only ]; then
    build "$2" "$3"
    exit
fi

builds_only=false
if [ "${1:-}" = --builds-only ]; then builds_only=true; fi

status=0
step() { echo "==> $*"; "$@"; }

# halt_on_error/abort: a finding ends the test process, so its test fails.
# No ASan, LSan or UBSan suppressions are needed; ThreadSanitizer's are in
# tests/sanitizers/tsan.supp, each with its reason.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
if step build "$ASAN_DIR" address,undefined; then
    $builds_only || step ctest --test-dir "$ASAN_DIR" --output-on-failure -j "$JOBS" || status=1
else
    status=1
fi
unset ASAN_OPTIONS UBSAN_OPTIONS

# Task executor, cookie state and session file, download table and tasks,
# rate limiter.
TSAN_TESTS='^(TaskExecutor|SessionLifecycle|SetCookieCapture|CookieHeader|SessionFileRead|SessionFileWrite|SessionFileDelete|Downloads|Download[A-Za-z]*|HttpStatusText|OsErrorText|RateLimit)\.'
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/sanitizers/tsan.supp"
# GCC's ThreadSanitizer runtime cannot map its shadow memory under the larger
# address-space randomisation of newer kernels ("unexpected memory mapping");
# setarch -R turns randomisation off for these processes only. The build runs
# under it too: test discovery starts the test program.
norand=(setarch "$(uname -m)" -R)
"${norand[@]}" true 2>/dev/null || norand=()
if step "${norand[@]}" "$PWD/scripts/test-sanitizers.sh" --build-only "$TSAN_DIR" thread; then
    $builds_only || step "${norand[@]}" ctest --test-dir "$TSAN_DIR" --output-on-failure -j "$JOBS" -R "$TSAN_TESTS" || status=1
else
    status=1
fi
unset TSAN_OPTIONS

if [ "$status" -ne 0 ]; then echo "SANITIZER TESTS FAILED"; fi
exit "$status"
