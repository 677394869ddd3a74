#!/usr/bin/env bash
# Prints the mail_send benchmark figures. Builds nothing: point BUILD_DIR at a
# built tree. Needs no development service (the bench runs its own loopback
# server). Arguments go to the program: --size-mib N, --rounds N, --curl PATH,
# --glibc-default.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bench="${BUILD_DIR:-$root/build}/bench/mail/velto_mail_bench"
[[ -x "$bench" ]] || { echo "missing $bench (build the tree first)" >&2; exit 1; }
"$bench" "$@"
