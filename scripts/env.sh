# Shared settings of the build and run scripts (sourced).
VELTO_DEV_PORT=${VELTO_DEV_PORT:-47600}
VELTO_DEV_ORIGIN="http://127.0.0.1:${VELTO_DEV_PORT}"
BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc)}
