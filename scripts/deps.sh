#!/usr/bin/env bash
# Installs what building and testing need on a fresh Debian 12 machine:
# Debian packages (only those missing) and the npm workspace (only when the
# lock file changed since the last install).
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PACKAGES=(
  cmake ninja-build g++ pkg-config clang-format clang-tidy clang libclang-rt-14-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libnotify-dev libepoxy-dev
  libcurl4-openssl-dev libssl-dev nlohmann-json3-dev libsodium-dev libbrotli-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  xvfb xauth webkit2gtk-driver openbox xdotool wmctrl
  librsvg2-bin libpng-dev minisign
  desktop-file-utils appstream lintian dpkg-dev file x11-utils gdb
  fonts-noto-color-emoji
  ca-certificates curl
)

missing=()
for p in "${APT_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node.js may come from elsewhere than Debian (a newer build); only install
# Debian's when there is none at all.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then missing+=(nodejs npm); fi
if ((${#missing[@]})); then
  echo "deps: installing ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The workspace needs a current Node.js (package.json "engines"); Debian 12's
# own is older. Say so now rather than fail somewhere in the build.
need_node=$(sed -n 's/.*"node": *">=\([0-9.]*\)".*/\1/p' package.json)
have_node=$(node -p 'process.versions.node')
if [ "$(printf '%s\n%s\n' "$need_node" "$have_node" | sort -V | head -n1)" != "$need_node" ]; then
  echo "deps: Node.js $have_node is too old: this workspace needs Node.js $need_node or newer." >&2
  echo "deps: install a newer Node.js (for example the nodejs package of a newer Debian" >&2
  echo "deps: release or a Node.js binary distribution) so that 'node' on the PATH is it." >&2
  exit 1
fi

stamp=node_modules/.velto-lock-hash
want=$(sha256sum package-lock.json | cut -d' ' -f1)
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ]; then
  echo "deps: npm ci"
  npm ci --no-audit --no-fund
  echo "$want" > "$stamp"
fi
