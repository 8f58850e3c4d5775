#!/usr/bin/env bash
# Black-box test of the built program: runs it as the run command does, on a virtual display and a
# fresh machine root, presses the start menu's "calibration, new entry" button (Space on the button
# that has the focus when the menu opens) and reads the window title, which must become the
# application title, " - " and the wizard's view text; then presses the simulated instrument's
# button with Space in the instruments' window the run command opens.
#
#   bash scripts/blackbox_test.sh <build folder>
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "$1")

# The whole test runs on a virtual display of its own.
if [[ -z "${BLACKBOX_ON_DISPLAY:-}" ]]; then
  BLACKBOX_ON_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
unset QT_QPA_PLATFORM
# The X11 keyboard library reads its strings unterminated and within their bounds, which a strict
# string check of a sanitizer build reports; the program's own code is checked by every other test.
if [[ -n "${ASAN_OPTIONS:-}" ]]; then export ASAN_OPTIONS="${ASAN_OPTIONS//strict_string_checks=1/strict_string_checks=0}"; fi

root=$(mktemp -d)
run_pid=
finish() {
  if [[ -n "$run_pid" ]]; then
    # The program is a child of the run script: end it before the script, so that nothing still
    # runs on the machine root removed below.
    pkill -TERM -P "$run_pid" 2>/dev/null || true
    for _ in $(seq 50); do pgrep -P "$run_pid" >/dev/null || break; sleep 0.1; done
    kill -TERM "$run_pid" 2>/dev/null || true
    wait "$run_pid" 2>/dev/null || true
  fi
  rm -rf "$root"
}
trap finish EXIT
export TRESSELON_MACHINE_ROOT="$root"
# The desktop bus library keeps a buffer until the process ends; a leak check there is not ours.
echo "leak:libdbus-1.so" > "$root/lsan.supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$root/lsan.supp"

settings="$build/program/Resources/English/Settings/Localize.ini"
title=$(sed -n 's/^00000002=//p' "$settings" | tr -d '\r')
wizard=$(sed -n 's/^00000046=//p' "$settings" | tr -d '\r')
title=${title:-ORVEX Tresselon}

TRESSELON_BUILD="$build" TRESSELON_NO_BUILD=1 bash scripts/run.sh &
run_pid=$!

# The main window: the program's window of the client area's width, once the splash screen is gone.
window=
for _ in $(seq 600); do
  for candidate in $(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null); do
    # The splash screen may close between the search and this question: a vanished window has no width.
    width=$(xdotool getwindowgeometry --shell "$candidate" 2>/dev/null | sed -n 's/^WIDTH=//p') || width=0
    if ((width >= 900)); then window=$candidate; fi
  done
  [[ -n "$window" ]] && break
  kill -0 "$run_pid" 2>/dev/null || { echo "blackbox: the program ended before its window showed"; exit 1; }
  sleep 0.2
done
[[ -n "$window" ]] || { echo "blackbox: no main window titled \"$title\""; exit 1; }

xdotool windowfocus --sync "$window"
expected="$title - $wizard"
shown=
for _ in $(seq 100); do
  xdotool key --clearmodifiers space
  for _ in $(seq 10); do
    shown=$(xdotool getwindowname "$window")
    [[ "$shown" == "$expected" ]] && break 2
    sleep 0.1
  done
done
if [[ "$shown" != "$expected" ]]; then
  echo "blackbox: the title reads \"$shown\", not \"$expected\""
  exit 1
fi
echo "blackbox: the title reads \"$shown\""

# The simulated instruments' own window, opened beside the program: Space in it presses the
# instrument's button, which the instrument counts in the state it reads; nothing presses it before.
state="$root/instruments/eyeone/state.ini"
instruments=$(xdotool search --onlyvisible --name "^Simulated instruments\$" 2>/dev/null | head -1) || true
[[ -n "$instruments" ]] || { echo "blackbox: no window of the simulated instruments"; exit 1; }
grep -qx "autoPress=0" "$state" || { echo "blackbox: the instrument presses its own button"; exit 1; }
if grep -q "^presses=" "$state"; then echo "blackbox: the button was pressed before the person pressed it"; exit 1; fi
xdotool windowfocus --sync "$instruments"
xdotool key --clearmodifiers space
for _ in $(seq 50); do
  grep -qx "presses=1" "$state" && break
  sleep 0.1
done
grep -qx "presses=1" "$state" || { echo "blackbox: Space in the instruments' window pressed no button"; exit 1; }
echo "blackbox: the instruments' window pressed the button once"
xdotool windowfocus --sync "$window"

# The program ends as at a log-off: SIGTERM to its process.
pid=$(xdotool getwindowpid "$window")
kill -TERM "$pid"
wait "$run_pid"
run_pid=
