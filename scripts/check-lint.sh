#!/usr/bin/env bash
# Fails when ESLint (eslint.config.mjs) reports anything in the TypeScript of
# the page (web/) or the development service (devservice/), or when that
# TypeScript is not as Prettier (.prettierrc.json) writes it: `npm run format`
# rewrites it.
set -euo pipefail
cd "$(dirname "$0")/.."
npx --no-install eslint --max-warnings 0 web devservice
npm run --silent format:check
echo "lint: web and devservice pass ESLint and are formatted"
