#!/bin/sh
# Started by WebKitWebDriver for each session: gives the program a private home
# (first argument) and starts it without options, as a user would. Without a
# D-Bus session bus, unless a test hands one over (second argument, an address).
set -eu
home="$1"
mkdir -p "$home"
echo $$ > "$home/pid" # this shell becomes the program (exec)
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
  XDG_CONFIG_HOME="$home/.config"
unset XDG_RUNTIME_DIR DBUS_SESSION_BUS_ADDRESS
if [ -n "${2:-}" ]; then export DBUS_SESSION_BUS_ADDRESS="$2"; fi
# A test that compares both ways of painting names one in the home folder.
if [ -f "$home/rendering" ]; then VELTO_E2E_RENDERING=$(cat "$home/rendering") && export VELTO_E2E_RENDERING; fi
# A test that lets the program replace its own file (the updater) puts a copy
# of it in the home folder.
app="$VELTO_E2E_APP"
# A crash leaves a core file where e2e/run.sh looks for it (if the system
# writes core files at all).
if [ -n "${VELTO_E2E_CORES:-}" ]; then
  ulimit -c unlimited 2>/dev/null || true
  mkdir -p "$VELTO_E2E_CORES/$$" && cd "$VELTO_E2E_CORES/$$"
fi
if [ -x "$home/velto-panel-e2e" ]; then app="$home/velto-panel-e2e"; fi
exec "$app"
