# The black-box tests' shared set-up, sourced by them: a virtual display of their own, a fresh machine
# root removed at the end, and the program started by the run command and stopped again. The sourcing
# script sets `build` and `title` and defines `fail`.

source scripts/virtual_display.sh

# Starts a virtual display of the given screen ("WxHxD") and lays out a fresh machine root, both
# removed when the script ends.
blackbox_set_up() {
  local screen=$1
  root=$(mktemp -d)
  run_pid=
  window=
  trap blackbox_finish EXIT
  start_virtual_display "$screen"
  unset QT_QPA_PLATFORM
  # The X11 keyboard library reads its strings unterminated and within their bounds, which a strict
  # string check of a sanitizer build reports; the program's own code is checked by every other test.
  if [[ -n "${ASAN_OPTIONS:-}" ]]; then export ASAN_OPTIONS="${ASAN_OPTIONS//strict_string_checks=1/strict_string_checks=0}"; fi

  export TRESSELON_MACHINE_ROOT="$root"
  # The desktop bus library keeps a buffer until the process ends; a leak check there is not ours.
  echo "leak:libdbus-1.so" > "$root/lsan.supp"
  export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$root/lsan.supp"
}

# The program is a child of the run script: it ends before the script, so that nothing still runs on
# the machine root removed at the end.
stop_program() {
  [[ -n "$run_pid" ]] || return 0
  pkill -TERM -P "$run_pid" 2>/dev/null || true
  for _ in $(seq 100); do pgrep -P "$run_pid" >/dev/null || break; sleep 0.1; done
  # A program that has not ended ten seconds after TERM (a box left open by a failed step) is killed:
  # the run script waits for it before it takes any signal itself.
  pkill -KILL -P "$run_pid" 2>/dev/null || true
  kill -TERM "$run_pid" 2>/dev/null || true
  for _ in $(seq 100); do kill -0 "$run_pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$run_pid" 2>/dev/null || true
  wait "$run_pid" 2>/dev/null || true
  run_pid=
}
blackbox_finish() {
  stop_program
  stop_virtual_display
  rm -rf "$root"
}

# Starts the run command and waits for the program's main window: the window titled `title` of the
# client area's width, once the splash screen is gone.
start_program() {
  TRESSELON_BUILD="$build" TRESSELON_NO_BUILD=1 bash scripts/run.sh &
  run_pid=$!
  window=
  local candidate width
  for _ in $(seq 600); do
    for candidate in $(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null); do
      # The splash screen may close between the search and this question: a vanished window has no width.
      width=$(xdotool getwindowgeometry --shell "$candidate" 2>/dev/null | sed -n 's/^WIDTH=//p') || width=0
      if ((width >= 900)); then window=$candidate; fi
    done
    [[ -n "$window" ]] && break
    kill -0 "$run_pid" 2>/dev/null || fail "the program ended before its window showed"
    sleep 0.2
  done
  [[ -n "$window" ]] || fail "no main window titled \"$title\""
  sleep 1
}
