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

source scripts/blackbox_lib.sh
blackbox_set_up "1280x1024x24"
fail() { echo "blackbox: $*"; exit 1; }

settings="$build/program/Resources/English/Settings/Localize.ini"
title=$(sed -n 's/^00000002=//p' "$settings" | tr -d '\r')
wizard=$(sed -n 's/^00000046=//p' "$settings" | tr -d '\r')
title=${title:-ORVEX Tresselon}

start_program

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
