#!/usr/bin/env bash
# Processor use of the idle program with the demo recording open: starts build/marvolet on
# build/demo/marvolet-demo.wav (offscreen, or under an Xvfb of its own on a display the server
# picks, with --xvfb) with a throw-away home and profile, lets start-up settle, then reads its
# utime + stime from /proc/<pid>/stat over a window (10 s by default) and prints the share of one
# core. Goal: below 1 %. It measures and
# ends only the program and the server it started, by their ids. Not part of the tests.
#   scripts/measure-idle-cpu.sh [--xvfb] [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/xvfb-display.sh
exe=build/marvolet
wav=build/demo/marvolet-demo.wav
xvfb=0
if [ "${1:-}" = "--xvfb" ]; then
  xvfb=1
  shift
fi
window_s=${1:-10}
settle_s=3
[ -x "$exe" ] && [ -f "$wav" ] || { echo "build first (./scripts/build.sh)" >&2; exit 1; }
home=$(mktemp -d)
pid=""
cleanup() {  # ends only what this script started, by its id
  [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null || true
  [ -n "$pid" ] && wait "$pid" 2>/dev/null || true
  stop_xvfb
  rm -rf "$home"
}
trap cleanup EXIT
env_vars=(MARVOLET_AUDIO=sim HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data")
if [ "$xvfb" = 1 ]; then
  command -v Xvfb >/dev/null || { echo "Xvfb is not installed (scripts/setup.sh)" >&2; exit 1; }
  start_xvfb
  env "${env_vars[@]}" DISPLAY="$display" QT_QPA_PLATFORM=xcb "$exe" "$wav" 2>"$home/stderr.txt" &
else
  env "${env_vars[@]}" QT_QPA_PLATFORM=offscreen "$exe" "$wav" 2>"$home/stderr.txt" &
fi
pid=$!  # the program itself: env replaces itself with it
sleep "$settle_s"
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
kill -0 "$pid" 2>/dev/null || { echo "the program ended early" >&2; exit 1; }
before=$(ticks)
sleep "$window_s"
kill -0 "$pid" 2>/dev/null || { echo "the program ended early" >&2; exit 1; }
after=$(ticks)
kill -TERM "$pid"
wait "$pid" || true
pid=""
awk -v d=$((after - before)) -v hz="$hz" -v s="$window_s" -v b="$before" \
  'BEGIN { printf "idle CPU: %.2f %% of one core (%d ticks in %d s; start-up used %d)\n", 100 * d / hz / s, d, s, b }'
