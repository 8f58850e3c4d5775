# A virtual X display for the run command and the black-box tests, sourced by them.
#
# The server picks its own free display number (-displayfd), so runs started side by side, as the
# test suite starts them, each get a display of their own; choosing the number before starting the
# server, as `xvfb-run -a` does, lets two runs take the same number, and the one whose server lost
# then talks to the other's display until that one ends. The server does not reset when its last
# client leaves: the tests' short-lived xdotool calls would otherwise reset it again and again, and
# a window that connects during a reset is refused. Clients need the display's own cookie, kept in a
# folder only this user can read.

virtual_display_pid=
virtual_display_dir=

# Starts the server with the given screen ("WxHxD") and exports DISPLAY and XAUTHORITY for it.
start_virtual_display() {
  local screen=$1 cookie number=
  virtual_display_dir=$(mktemp -d)
  cookie=$(mcookie)
  touch "$virtual_display_dir/server" "$virtual_display_dir/client"
  xauth -q -f "$virtual_display_dir/server" add :0 . "$cookie"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset -auth "$virtual_display_dir/server" \
    3>"$virtual_display_dir/number" >"$virtual_display_dir/log" 2>&1 &
  virtual_display_pid=$!
  # The server writes its number once it accepts clients.
  for _ in $(seq 300); do
    number=$(sed -n '1{/^[0-9][0-9]*$/p}' "$virtual_display_dir/number" 2>/dev/null) || number=
    [[ -n "$number" ]] && break
    kill -0 "$virtual_display_pid" 2>/dev/null || break
    sleep 0.05
  done
  if [[ -z "$number" ]]; then
    echo "The virtual display did not start:" >&2
    cat "$virtual_display_dir/log" >&2
    stop_virtual_display
    return 1
  fi
  export XAUTHORITY="$virtual_display_dir/client"
  xauth -q -f "$XAUTHORITY" add ":$number" . "$cookie"
  export DISPLAY=":$number"
}

stop_virtual_display() {
  if [[ -n "$virtual_display_pid" ]]; then
    kill -TERM "$virtual_display_pid" 2>/dev/null || true
    wait "$virtual_display_pid" 2>/dev/null || true
    virtual_display_pid=
  fi
  if [[ -n "$virtual_display_dir" ]]; then
    rm -rf "$virtual_display_dir"
    virtual_display_dir=
  fi
}
