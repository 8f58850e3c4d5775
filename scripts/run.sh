#!/usr/bin/env bash
# Sets up a fresh machine, builds the program and its plug-ins, lays out the
# program folder with its default installation, and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

build=${TRESSELON_BUILD:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRESSELON_TESTS=OFF
cmake --build "$build" --parallel "$(nproc)"

program_dir="$build/program"
program="$program_dir/ORVEX Tresselon"

# The bundled printers: a print queue and a status-monitor entry for each, on the
# machine root the program will use (TRESSELON_MACHINE_ROOT or the default).
# Registering again changes nothing.
"$build/tools/register-printers/register-printers" --resources "$program_dir/Resources" >/dev/null

if [[ ! -x "$program" ]]; then
  echo "The program folder is laid out at $(realpath "$program_dir"); the program itself is not built yet."
  exit 0
fi

# Without a display the program runs on a virtual one.
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display found (DISPLAY and WAYLAND_DISPLAY are unset): running the program on a virtual display" \
       "with xvfb-run, where its windows are not visible. To see them, run from a desktop session or set DISPLAY," \
       "e.g.: DISPLAY=:0 \"$(realpath "$program")\""
  exec xvfb-run -a "$program" "$@"
fi
exec "$program" "$@"
