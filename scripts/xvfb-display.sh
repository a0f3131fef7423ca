# Sourced by the measuring scripts. start_xvfb starts an Xvfb of 1600 x 1000 on a display number
# it picks itself (-displayfd: the server takes a free one and writes it once it listens), waits
# for that number and sets display and xvfb_pid; stop_xvfb ends that server by its id (nothing
# when none was started). No display number is chosen here, so runs of other people on the same
# machine keep theirs.
start_xvfb() {
  display=""
  local number
  number=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$number" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 100); do
    if grep -q '^[0-9][0-9]*$' "$number" 2>/dev/null; then
      display=":$(head -n 1 "$number")"
      break
    fi
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$number"
  [ -n "$display" ] || { echo "Xvfb did not start" >&2; stop_xvfb; exit 1; }
}
stop_xvfb() {
  [ -n "${xvfb_pid:-}" ] || return 0
  kill -TERM "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
}
