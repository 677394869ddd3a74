#!/usr/bin/env bash
# Pictures of the views with long content, full dialogs and a select-all, at
# 960x640 in Karbon and Kağıt, painted without a GPU and composited, to look
# at before and after a change of the style sheet. Not part of the tests.
#
#   scripts/look-compare.sh OUT_DIR [BEFORE_BINARY]
#
# With BEFORE_BINARY (a copy of an earlier build's velto-panel-e2e) each
# picture is that program's view beside the current build's; without, the
# current build's alone. Builds nothing; takes the end-to-end tests' lock,
# service port and private X server.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$#" -ge 1 ] || { echo "usage: $0 OUT_DIR [BEFORE_BINARY]" >&2; exit 2; }
VELTO_LOOK_OUT="$(realpath -m "$1")"
export VELTO_LOOK_OUT
if [ "$#" -ge 2 ]; then VELTO_LOOK_BEFORE="$(realpath "$2")" && export VELTO_LOOK_BEFORE; fi
exec e2e/run.sh scripts/look-compare.mjs
