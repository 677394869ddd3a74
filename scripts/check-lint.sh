#!/usr/bin/env bash
# Fails when ESLint (eslint.config.mjs) reports anything in the TypeScript of
# the page (web/) or the development service (devservice/) or in the scripts
# (*.mjs), when the scripts do not type-check, or when that
# TypeScript is not as Prettier (.prettierrc.json) writes it (`npm run format`
# rewrites it), or when knip finds an export or a file that nothing uses.
set -euo pipefail
cd "$(dirname "$0")/.."
npx --no-install eslint --max-warnings 0 .
# The scripts of the end-to-end tests, benchmarks and build are plain
# JavaScript, type-checked against the Node and WebDriver types and against the
# page's own modules where they load them.
npx --no-install tsc -p tsconfig.scripts.json
npm run --silent format:check
# An export nothing imports, or a file nothing reaches, is dead code that still
# has to be read and kept in step (knip.json says where each workspace starts).
# wire is no published package: its exports count as used only where the page
# or the development service imports them (includeEntryExports).
npx --no-install knip --no-progress
echo "lint: web, devservice and the scripts pass ESLint and the type check, are formatted, and export nothing unused"
