#!/bin/sh
# Started by WebKitWebDriver for the idle benchmark: private home (first
# argument), the program (second) and WebKit's compositing mode (third:
# "default" as shipped, or "nocompositing"). Records the program's pid (this
# shell's pid becomes the program's) and starts it with the remaining
# arguments (none for the real program, "blank" for the floor).
set -eu
home="$1" program="$2" mode="$3"
shift 3
mkdir -p "$home"
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
  XDG_CONFIG_HOME="$home/.config"
unset XDG_RUNTIME_DIR DBUS_SESSION_BUS_ADDRESS
if [ "$mode" = nocompositing ]; then export WEBKIT_DISABLE_COMPOSITING_MODE=1; fi
echo $$ > "$home/pid"
exec "$program" "$@"
