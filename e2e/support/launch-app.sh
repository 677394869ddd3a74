#!/bin/sh
# Started by WebKitWebDriver for each session: gives the program a private home
# (first argument) and starts it without options, as a user would.
set -eu
home="$1"
mkdir -p "$home"
echo $$ > "$home/pid" # this shell becomes the program (exec)
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
  XDG_CONFIG_HOME="$home/.config"
unset XDG_RUNTIME_DIR DBUS_SESSION_BUS_ADDRESS
exec "$VELTO_E2E_APP"
