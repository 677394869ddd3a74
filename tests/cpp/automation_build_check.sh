#!/usr/bin/env bash
# The WebDriver automation code, and the service origin taken from the
# environment, are in the test program and nowhere in the shipped one: neither
# its functions, nor WebKit's automation switch among the imports, nor the
# label of the windows it opens, nor the variable's name. Checking the test program
# too keeps the markers true to what the automation code is.
# Usage: automation_build_check.sh SHIPPED_PROGRAM TEST_PROGRAM
set -u # a pipe ends at the first match: its status is the match
shipped=$1
test_build=$2

# What the automation code leaves in a program: name, then how to find it.
markers=(
  "enable_automation|defined"
  "on_automation_started|defined"
  "webkit_web_context_set_automation_allowed|imported"
  "webkit_automation_session_set_application_info|imported"
  "webdriver-|text"
  "VELTO_E2E_SERVICE_ORIGIN|text"
)

# Whether program $1 carries marker $2 in the way $3 says.
carries() {
  case $3 in
  defined) nm -C --defined-only "$1" | grep -qF -- "$2" ;;
  imported) nm -D --undefined-only "$1" | grep -qw -- "$2" ;;
  text) grep -qaF -- "$2" "$1" ;;
  esac
}

failed=0
for marker in "${markers[@]}"; do
  name=${marker%|*} how=${marker#*|}
  if carries "$shipped" "$name" "$how"; then
    echo "the shipped program carries $name ($how)" >&2
    failed=1
  fi
  if ! carries "$test_build" "$name" "$how"; then
    echo "the test program lacks $name ($how): the check no longer finds the automation code" >&2
    failed=1
  fi
done
exit "$failed"
