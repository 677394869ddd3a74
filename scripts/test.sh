#!/usr/bin/env bash
# Command 2: installs what is missing, builds everything and runs every test
# suite. Fails when any suite fails.
#
# Steps that do not need each other run side by side (scripts/lib/steps.sh):
# each one's output is printed whole when it ends, with how long it took, and
# a summary of all steps closes the run. The web build comes first (everything
# else reads it); then the main build, the sanitizer builds and the fuzz run
# go on at once beside the checks that need no native build; the tests of the
# main build start as soon as it is done. The compile-heavy steps beside the
# tests run at a lower priority, so that tests that drive the real program
# keep the processor time they need. Each step has a time limit, so a step that
# hangs ends rather than holding up the whole run.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/env.sh
export JOBS
# End-to-end shards side by side, each with its own X server and service.
export VELTO_E2E_SHARDS=${VELTO_E2E_SHARDS:-3}

scripts/deps.sh
source scripts/lib/steps.sh

# Lower priority for the builds and runs that only use up processor time.
background=5
minutes() { echo $(($1 * 60)); }

#        name                                   after        limit          nice  command
step_add "build web"                            ""           "$(minutes 15)" 0 env VELTO_BUILD_PARTS=web scripts/build.sh
step_add "build"                                "build web"  "$(minutes 60)" 0 env VELTO_BUILD_PARTS=native scripts/build.sh
step_add "scripts/check-format.sh"              ""           "$(minutes 10)" 0 scripts/check-format.sh
step_add "scripts/check-layers.sh"              ""           "$(minutes 10)" 0 scripts/check-layers.sh
step_add "scripts/check-lint.sh"                "build web"  "$(minutes 20)" 0 scripts/check-lint.sh
step_add "npm test -w web"                      "build web"  "$(minutes 20)" 0 npm test -w web
step_add "npm test -w devservice"               "build web"  "$(minutes 15)" 0 npm test -w devservice
# The C++ tests again under AddressSanitizer + UndefinedBehaviorSanitizer and
# ThreadSanitizer (built beside the main build, run once built), the parsers
# of outside input under the fuzzer (its own build, on its own web stand-in).
step_add "sanitizer builds"                     "build web"  "$(minutes 60)" $background scripts/test-sanitizers.sh --builds-only
step_add "scripts/test-fuzz.sh"                 ""           "$(minutes 45)" $background scripts/test-fuzz.sh
# On the main build.
step_add "ctest"                                "build"      "$(minutes 30)" 0 ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS"
step_add "e2e/run.sh"                           "build"      "$(minutes 60)" 0 e2e/run.sh
step_add "scripts/test-package.sh"              "build"      "$(minutes 15)" 0 scripts/test-package.sh
# Every benchmark once with a tiny workload: one that cannot start fails here.
step_add "scripts/test-bench-smoke.sh"          "build"      "$(minutes 30)" 0 scripts/test-bench-smoke.sh
step_add "scripts/check-tidy.sh"                "build"      "$(minutes 45)" $background scripts/check-tidy.sh
step_add "scripts/test-sanitizers.sh"           "sanitizer builds" "$(minutes 30)" 0 scripts/test-sanitizers.sh

status=0
steps_run || status=1
if [ "$status" -ne 0 ]; then echo "SOME TEST SUITES FAILED"; fi
exit "$status"
