#!/usr/bin/env bash
# Fails when ESLint (eslint.config.mjs) reports anything in the TypeScript of
# the page (web/) or the development service (devservice/), or when that
# TypeScript is not as Prettier (.prettierrc.json) writes it (`npm run format`
# rewrites it), or when knip finds an export or a file that nothing uses.
set -euo pipefail
cd "$(dirname "$0")/.."
npx --no-install eslint --max-warnings 0 web devservice
npm run --silent format:check
# An export nothing imports, or a file nothing reaches, is dead code that still
# has to be read and kept in step (knip.json says where each workspace starts).
npx --no-install knip --no-progress
echo "lint: web and devservice pass ESLint and are formatted"
