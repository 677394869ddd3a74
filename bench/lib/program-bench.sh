# Sourced from the repository's root by the benchmarks that drive the real
# program (velto-panel-e2e) through WebDriver against the development service
# with its test control, on a private X server. BUILD_DIR selects the build,
# BENCH_APP another build of the program (e.g. an older one to compare).
# Usage: program_bench_start NAME; then the program is $app (also exported as
# BENCH_APP), the work folder $work, and WebDriver and the service are up.

program_bench_start() { # name of the benchmark (the work folder's prefix)
  BUILD_DIR=${BUILD_DIR:-build}
  app="$(realpath -m "${BENCH_APP:-$BUILD_DIR/src/shell/velto-panel-e2e}")"
  [ -x "$app" ] || { echo "bench: $app is missing (build first)" >&2; exit 1; }
  [ -f devservice/dist/main.js ] || { echo "bench: devservice/dist is missing (build first)" >&2; exit 1; }

  # The end-to-end lock: the service port is shared, and a quieter machine
  # measures better.
  exec 9>"/tmp/velto-e2e-${VELTO_DEV_PORT:-47600}.lock"
  flock 9

  source scripts/lib/sandbox.sh
  sandbox_init "velto-bench-$1"
  start_private_x
  SERVICE_PORT=${VELTO_DEV_PORT:-47600}
  start_test_service
  # Each start has a fresh home, but GL shaders compile once per machine, not
  # per start: one shader cache for all runs.
  export MESA_SHADER_CACHE_DIR="$work/mesa-shader-cache"
  start_webdriver "$app"
  export BENCH_APP="$app"
}
