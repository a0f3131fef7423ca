#!/usr/bin/env bash
# Resident memory of the idle program with the demo recording open: starts build/marvolet
# offscreen on build/demo/marvolet-demo.wav with a throw-away home and profile, waits a few
# seconds, prints VmRSS from /proc and ends the program. Not part of the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
exe=build/marvolet
wav=build/demo/marvolet-demo.wav
wait_s=${1:-5}
[ -x "$exe" ] && [ -f "$wav" ] || { echo "build first (./scripts/build.sh)" >&2; exit 1; }
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
QT_QPA_PLATFORM=offscreen MARVOLET_AUDIO=sim HOME="$home" XDG_CONFIG_HOME="$home/config" \
  XDG_DATA_HOME="$home/data" "$exe" "$wav" &
pid=$!
sleep "$wait_s"
if ! kill -0 "$pid" 2>/dev/null; then
  echo "the program ended early" >&2
  exit 1
fi
grep -E '^(VmRSS|VmHWM|VmSize):' "/proc/$pid/status"
kill -TERM "$pid"
wait "$pid" || true
