#!/usr/bin/env bash
# Sets up a fresh machine, builds the program and its plug-ins, lays out the
# program folder with its default installation, and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${TRESSELON_BUILD:-build/release}
# TRESSELON_NO_BUILD=1 runs a program already built in $TRESSELON_BUILD as it stands.
if [[ -z "${TRESSELON_NO_BUILD:-}" ]]; then
  bash scripts/setup.sh
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRESSELON_TESTS=OFF
  cmake --build "$build" --parallel "$(nproc)"
fi

program_dir="$build/program"
program="$program_dir/ORVEX Tresselon"

# The simulated printers the bundled queues print to, one daemon per bundled driver in the state folder
# and with the model the set-up tool's queues lead to; stopped by their pids when the program ends. A
# printer-sim already serving one of these folders is used as it is and left running.
sim="$build/devices/printer-sim/printer-sim"
register="$build/tools/register-printers/register-printers"
sim_pids=()
stop_sims() {
  local pid
  for pid in "${sim_pids[@]}"; do
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
stop_at_exit() {
  stop_sims
  if declare -F stop_virtual_display >/dev/null; then stop_virtual_display; fi
}
trap stop_at_exit EXIT
while IFS=$'\t' read -r sim_state sim_model sim_settings; do
  sim_args=()
  for setting in $sim_settings; do sim_args+=(--set "$setting"); done
  "$sim" --state "$sim_state" --model "$sim_model" "${sim_args[@]}" --tcp-port 0 &
  candidate=$!
  for _ in $(seq 200); do
    kill -0 "$candidate" 2>/dev/null || break  # another printer-sim holds this state folder
    if [[ "$(cat "$sim_state/pid" 2>/dev/null)" == "$candidate" ]]; then
      sim_pids+=("$candidate")
      break
    fi
    sleep 0.05
  done
done < <("$register" --resources "$program_dir/Resources" --simulated-printers)

# The bundled printers, once their simulated printers listen: a print queue on each
# one's socket or TCP port and a status-monitor entry for each, on the machine root the program will
# use (TRESSELON_MACHINE_ROOT or the default). The queue names the SNMP port of the
# printer's agent, which the daemon writes before its pid and which changes with
# every start; registering again changes nothing else.
"$register" --resources "$program_dir/Resources" >/dev/null

# The simulated instruments read the sheet laid on them, by default the newest sheet on the printers'
# trays that carries the chart being measured. Their button is pressed, and the chart reader's sheet
# inserted, only by the person: in the instruments' window, which opens beside the program, or with
# eyeone-ctl press / eyeone-ctl insert.
instrument_ctl="$build/devices/eyeone-sim/eyeone-ctl"
[[ -x "$instrument_ctl" ]] && "$instrument_ctl" autoPress=0 insertAfterMs=-1

if [[ ! -x "$program" ]]; then
  echo "The program folder is laid out at $(realpath "$program_dir"); the program itself is not built yet."
  exit 0
fi

# Without a display the program runs on a virtual one.
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display found (DISPLAY and WAYLAND_DISPLAY are unset): running the program on a virtual display" \
       "(Xvfb), where its windows are not visible. To see them, run from a desktop session or set DISPLAY," \
       "e.g.: DISPLAY=:0 \"$(realpath "$program")\""
  source scripts/virtual_display.sh
  start_virtual_display "1280x1024x24"
fi
if [[ -x "$build/devices/eyeone-sim/instrument-window" ]]; then
  "$build/devices/eyeone-sim/instrument-window" &
  sim_pids+=($!)
fi
"$program" "$@"
