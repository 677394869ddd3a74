#!/usr/bin/env bash
# Fails when ESLint (eslint.config.mjs) reports anything in the TypeScript of
# the page (web/) or the development service (devservice/).
set -euo pipefail
cd "$(dirname "$0")/.."
npx --no-install eslint --max-warnings 0 web devservice
echo "lint: web and devservice pass ESLint"
