#!/bin/sh
# Started by WebKitWebDriver: private home (first argument), then records the
# exec time and the pid (this shell's pid becomes the program's) and starts the
# program (second argument) with the remaining arguments (none for the real
# program).
set -eu
home="$1" program="$2"
shift 2
mkdir -p "$home"
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
  XDG_CONFIG_HOME="$home/.config"
unset XDG_RUNTIME_DIR DBUS_SESSION_BUS_ADDRESS
echo "$$ $(date +%s%N)" > "$home/exec"
exec "$program" "$@"
