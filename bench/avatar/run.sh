#!/usr/bin/env bash
# Prints the avatar_fetch benchmark figures. Builds nothing: point BUILD_DIR at
# a built tree. Needs no development service (the bench runs its own loopback
# server). Arguments go to the program: --size-mib N, --rounds N, --curl PATH,
# --base64 PATH.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bench="${BUILD_DIR:-$root/build}/bench/avatar/velto_avatar_bench"
[[ -x "$bench" ]] || { echo "missing $bench (build the tree first)" >&2; exit 1; }
"$bench" "$@"
