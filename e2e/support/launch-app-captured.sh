#!/bin/sh
# As launch-app.sh, with everything the program writes to standard output and
# standard error kept in <home>/output.log, for tests that read it.
exec "$(dirname "$0")/launch-app.sh" "$@" >>"$1/output.log" 2>&1
