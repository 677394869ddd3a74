# Sourced by scripts/test.sh: runs its steps side by side. Each step writes to
# a log of its own, printed whole when the step ends between "==> NAME" and
# "<== NAME: N s", so that steps running at once never interleave their output.
# A step may wait for others: it starts once they have all passed, and when
# one of them failed it does not run and fails too. Each step has a time limit:
# a step that hangs is ended, with everything it started, and fails.
#
# Usage: step_add NAME AFTER TIME_LIMIT NICENESS COMMAND [ARG...]
#        (AFTER: names of steps, separated by commas; names may hold spaces)
#        steps_run   (fails when any step failed)
# NAME is what the output calls the step; COMMAND runs from the current folder.

declare -A _step_after _step_limit _step_nice _step_command _step_pid _step_start _step_state _step_took
_step_order=()
_steps_logs=$(mktemp -d -t velto-steps.XXXXXX)
_steps_t0=$SECONDS

step_add() {
  local name=$1
  _step_after[$name]=$2
  _step_limit[$name]=$3
  _step_nice[$name]=$4
  shift 4
  _step_command[$name]=$(printf '%q ' "$@")
  _step_state[$name]=waiting
  _step_order+=("$name")
}

_step_log() { printf '%s/%s.log' "$_steps_logs" "$(printf '%s' "$1" | tr -c '[:alnum:]._-' '_')"; }

_step_launch() {
  local name=$1
  _step_start[$name]=$SECONDS
  # timeout puts the step in a process group of its own and ends all of it;
  # -k: what ignores the first signal is killed a little later.
  (eval "exec timeout -k 30 ${_step_limit[$name]} nice -n ${_step_nice[$name]} ${_step_command[$name]}") \
    >"$(_step_log "$name")" 2>&1 </dev/null &
  _step_pid[$name]=$!
  _step_state[$name]=running
  echo "--> $name started at $((SECONDS - _steps_t0)) s"
}

_step_report() { # name, exit status
  local name=$1 rc=$2
  _step_took[$name]=$((SECONDS - _step_start[$name]))
  echo "==> $name"
  cat "$(_step_log "$name")"
  if [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then
    echo "$name: stopped after its time limit of ${_step_limit[$name]} s"
  fi
  if [ "$rc" -eq 0 ]; then
    _step_state[$name]=passed
  else
    _step_state[$name]=failed
    echo "$name: FAILED (exit $rc)"
  fi
  echo "<== $name: ${_step_took[$name]} s"
}

# Starts every waiting step whose steps before it have passed; a step after
# one that failed fails without running (which may let others fail in turn).
_steps_start_ready() {
  local name dep deps ready changed=1
  while ((changed)); do
    changed=0
    for name in "${_step_order[@]}"; do
      [ "${_step_state[$name]}" = waiting ] || continue
      ready=1
      IFS=, read -ra deps <<<"${_step_after[$name]}"
      for dep in "${deps[@]}"; do
        case ${_step_state[$dep]:-unknown} in
        passed) ;;
        failed | skipped | unknown)
          ready=0
          _step_state[$name]=skipped
          _step_took[$name]=0
          changed=1
          echo "==> $name"
          echo "$name: FAILED: not run, because step \"$dep\" ${_step_state[$dep]:-does not exist}"
          echo "<== $name: 0 s"
          break
          ;;
        *) ready=0 ;;
        esac
      done
      if ((ready)); then
        _step_launch "$name"
      fi
    done
  done
}

_steps_stop() {
  local name
  for name in "${_step_order[@]}"; do
    [ "${_step_state[$name]}" = running ] && kill "${_step_pid[$name]}" 2>/dev/null
  done
  wait
  rm -rf "$_steps_logs"
}

steps_run() {
  trap _steps_stop EXIT
  trap 'exit 130' INT TERM
  local name ended rc pids status=0
  _steps_start_ready
  while :; do
    pids=()
    for name in "${_step_order[@]}"; do
      [ "${_step_state[$name]}" = running ] && pids+=("${_step_pid[$name]}")
    done
    ((${#pids[@]})) || break
    rc=0
    wait -n -p ended "${pids[@]}" || rc=$?
    for name in "${_step_order[@]}"; do
      if [ "${_step_state[$name]}" = running ] && [ "${_step_pid[$name]}" = "$ended" ]; then
        _step_report "$name" "$rc"
      fi
    done
    _steps_start_ready
  done
  echo "steps (wall time $((SECONDS - _steps_t0)) s):"
  for name in "${_step_order[@]}"; do
    printf '  %-44s %6s s  %s\n' "$name" "${_step_took[$name]:-?}" "${_step_state[$name]}"
    [ "${_step_state[$name]}" = passed ] || status=1
  done
  return "$status"
}
