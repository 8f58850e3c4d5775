#!/usr/bin/env bash
# Black-box test of a whole calibration: runs the program as the run command does, on a virtual display
# and a fresh machine root, and drives it only through its windows and the simulated instruments' window
# with xdotool: the shortest drying time (10 minutes) in the environment settings, which take effect at
# the next start; then a new calibration of the "ORVEX Lumino 7100" on Photo Glossy with the hand-held
# instrument, its button pressed with Space in the instruments' window; the calibration is applied.
# Passes when no question came up while measuring and calculating, a calibration file was stored and its
# registration carries Flag=1.
#
#   bash scripts/blackbox_calibration_test.sh <build folder>
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "$1")

source scripts/blackbox_lib.sh
blackbox_set_up "1600x1000x24"
fail() { echo "blackbox calibration: $*"; exit 1; }
title="ORVEX Tresselon"

# Clicks at a point of a window, in its own coordinates.
click() {
  xdotool mousemove --window "$1" "$2" "$3" click 1
  sleep "${4:-1}"
}

# Presses Return in every box titled $2 that shows while they keep coming (none for $3 seconds ends
# it), at most $4 of them; prints how many were answered.
answer_boxes() {
  local name=$2 wait=$3 most=${4:-50} count=0 found box
  while ((count < most)); do
    found=
    for _ in $(seq $((wait * 5))); do
      for box in $(xdotool search --onlyvisible --name "^${name}\$" 2>/dev/null); do
        [[ "$box" != "$window" ]] && found=$box
      done
      [[ -n "$found" ]] && break
      sleep 0.2
    done
    [[ -z "$found" ]] && break
    xdotool windowfocus --sync "$found" 2>/dev/null || true
    xdotool key Return
    count=$((count + 1))
    sleep 0.7
  done
  echo "$count"
}

# Points of the main window and its dialogs (the window's own coordinates).
next_button=(807 588)

# 1. The shortest drying time; the program saves it when it ends.
start_program
click "$window" 20 8 0.7              # File
click "$window" 97 29 1.5             # Environment settings
click "$window" 358 386 0.3           # the drying time
xdotool key End BackSpace BackSpace BackSpace
xdotool type 10
click "$window" 383 442 1             # OK
answer_boxes "$window" "$title" 3 >/dev/null
kill -TERM "$(xdotool getwindowpid "$window")"
wait "$run_pid" || true
run_pid=

# 2. A new calibration on the 7100, printed and dried.
start_program
click "$window" 520 258 2             # Calibrate the printer: New
click "$window" 721 62 1              # the printer list
xdotool type "ORVEX Lumino 7100"
xdotool key Return
sleep 2
click "$window" "${next_button[@]}" 2   # step 0
click "$window" "${next_button[@]}" 2   # step 1: the hand-held instrument
click "$window" "${next_button[@]}" 2   # step 2: Photo Glossy
click "$window" "${next_button[@]}" 3   # step 3: printer preparation
answer_boxes "$window" "$title" 10 >/dev/null
click "$window" "${next_button[@]}" 3   # step 4: print
answer_boxes "$window" "$title" 10 >/dev/null
printed=
for _ in $(seq 120); do
  printed=$(find "$root/devices/printer-sim/sheets" -name '*.sheet' 2>/dev/null | head -1 || true)
  [[ -n "$printed" ]] && break
  sleep 1
done
[[ -n "$printed" ]] || fail "nothing was printed"
answer_boxes "$window" "$title" 5 >/dev/null
echo "blackbox calibration: the chart is printed; drying"
sleep 690

# 3. Measured with the hand-held instrument, its button pressed in the instruments' window.
click "$window" "${next_button[@]}" 2   # step 5: dried
click "$window" "${next_button[@]}" 3   # step 6: Measure
# The plug-in's two notices (laying the chart, the calibration tile), titled like its measuring window.
answer_boxes "$window" "Eye-One" 10 2 >/dev/null
sleep 2
instrument_dialog=$(xdotool search --onlyvisible --name "^Eye-One\$" 2>/dev/null | tail -1)
[[ -n "$instrument_dialog" ]] || fail "no measuring window"
instruments=$(xdotool search --onlyvisible --name "^Simulated instruments\$" | head -1)
for _ in 1 2 3 4 5; do
  xdotool windowfocus --sync "$instruments"
  xdotool key space
  sleep 3
done
click "$instrument_dialog" 463 633 3  # Finish
# The calculation's question and the comment box, and nothing else: no identification warning.
asked=$(answer_boxes "$window" "$title" 10)
[[ "$asked" == 2 ]] || fail "$asked boxes after the measurement, not the calculation's question and the comment"
calibration=$(find "$root/ProgramData" -name 'dat*.clb' 2>/dev/null | head -1 || true)
[[ -n "$calibration" ]] || fail "no calibration file stored"

# 4. Applied.
click "$window" "${next_button[@]}" 3   # step 7: Apply
answer_boxes "$window" "$title" 5 >/dev/null
grep -A2 -F "\"CalFN\"=\"$calibration\"" "$root/registry/HKLM.reg" | grep -qx '"Flag"=dword:00000001' ||
  fail "the calibration is not registered with Flag=1"
echo "blackbox calibration: $calibration stored and registered with Flag=1"
