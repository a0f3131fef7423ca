#!/usr/bin/env bash
# Processor use of the whole program while it monitors the simulated sound card: starts
# build/marvolet under an Xvfb of its own (1600 x 1000, on a display the server picks) with a
# throw-away home and profile, turns monitoring on through its menu (Alt+M, M, sent with
# xdotool), lets it settle, then reads its utime + stime from /proc/<pid>/stat over a window
# (10 s by default) and prints the share of one core, and the X server's over the same window.
# Goal: at most 10 %. It measures and ends only the program and the server it started, by their
# ids. Not part of the tests.
# The layout is the default one (both channels, the waveform over the spectrum) unless
# --layout names another: single, side (side by side), stacked or wavelet; --panes gives the
# kinds of the first and the second pane, each one of wave, spectrum, transfer, 3d and chart
# (the time-frequency chart), e.g. --layout stacked --panes 3d,chart. They go into the throw-away
# profile before the start.
# With --pulse the program monitors through PortAudio and ALSA's pulse plugin instead, from the
# PulseAudio server that PULSE_SERVER names (a null sink's monitor as its default source serves).
# With --threads it also prints each thread's share over the same window (the interface thread,
# the drawing thread "marvolet-draw", the rest by name) and the sum of the threads other than
# those two: the sound input path (the sound library's and the sound server client's threads).
# With MARVOLET_PERF=file, `perf record -g` samples the program over the same window into file;
# with MARVOLET_SHOT=file.png, the screen is taken into file.png (imagemagick's import) at the end.
#   [MARVOLET_EXE=other/marvolet] [MARVOLET_PERF=perf.data] scripts/measure-live-cpu.sh [--pulse]
#     [--threads] [--layout single|side|stacked|wavelet] [--panes KIND[,KIND]] [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/xvfb-display.sh
exe=${MARVOLET_EXE:-build/marvolet}  # another build to compare with
pulse=0
per_thread=0
layout=""
panes=""
while [ $# -gt 0 ]; do
  case "$1" in
    --pulse) pulse=1; shift ;;
    --threads) per_thread=1; shift ;;
    --layout) layout=${2:?--layout needs single, side, stacked or wavelet}; shift 2 ;;
    --panes) panes=${2:?--panes needs KIND[,KIND]}; shift 2 ;;
    *) break ;;
  esac
done
window_s=${1:-10}
kind_number() {
  case "$1" in
    wave) echo 0 ;; spectrum) echo 1 ;; transfer) echo 2 ;; 3d) echo 3 ;; chart) echo 4 ;;
    *) echo "unknown pane kind '$1' (wave, spectrum, transfer, 3d, chart)" >&2; exit 1 ;;
  esac
}
frame_mode=""
case "$layout" in
  "") ;;
  single) frame_mode=0 ;; side) frame_mode=1 ;; stacked) frame_mode=2 ;; wavelet) frame_mode=3 ;;
  *) echo "unknown layout '$layout' (single, side, stacked, wavelet)" >&2; exit 1 ;;
esac
kind0=""
kind1=""
if [ -n "$panes" ]; then
  kind0=$(kind_number "${panes%%,*}")
  [ "${panes#*,}" != "$panes" ] && kind1=$(kind_number "${panes#*,}")
  [ -n "$kind1" ] && [ "$kind0" = "$kind1" ] && { echo "the two panes show different kinds" >&2; exit 1; }
fi
settle_s=3
[ -x "$exe" ] || { echo "build first (./scripts/build.sh)" >&2; exit 1; }
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/setup.sh)" >&2; exit 1; }
done
home=$(mktemp -d)
pid=""
cleanup() {
  [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null || true
  [ -n "$pid" ] && wait "$pid" 2>/dev/null || true
  stop_xvfb
  rm -rf "$home"
}
trap cleanup EXIT
if [ -n "$frame_mode$kind0$kind1" ]; then
  profile="$home/config/Marvolet Ver.4.1aaa"
  mkdir -p "$profile"
  {
    echo "[Param3]"
    [ -n "$frame_mode" ] && echo "FrameMode=$frame_mode"
    [ -n "$kind0" ] && echo "FrameKind0=$kind0"
    [ -n "$kind1" ] && echo "FrameKind1=$kind1"
    true
  } >"$profile/Marvolet.ini"
fi
start_xvfb
audio=(MARVOLET_AUDIO=sim)
if [ "$pulse" = 1 ]; then
  [ -n "${PULSE_SERVER:-}" ] || { echo "--pulse needs PULSE_SERVER" >&2; exit 1; }
  printf 'pcm.!default { type pulse }\nctl.!default { type pulse }\n' >"$home/.asoundrc"
  audio=(MARVOLET_AUDIO=portaudio PULSE_SERVER="$PULSE_SERVER")
fi
env "${audio[@]}" HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
  DISPLAY="$display" QT_QPA_PLATFORM=xcb "$exe" 2>"${MARVOLET_STDERR:-$home/stderr.txt}" &
pid=$!
export DISPLAY="$display"
window=""
for _ in $(seq 1 100); do
  window=$(xdotool search --pid "$pid" --onlyvisible 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "the program's window did not appear:" >&2; tail -n 5 "$home/stderr.txt" >&2; exit 1; }
xdotool windowsize "$window" 1600 1000 windowmove "$window" 0 0 windowfocus --sync "$window"
sleep 1
xdotool key --window "$window" alt+m
sleep 0.5
xdotool key m  # the menu's own window has the focus now
sleep "$settle_s"
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
xvfb_ticks() { awk '{ print $14 + $15 }' "/proc/$xvfb_pid/stat"; }
threads() { ls "/proc/$pid/task" | wc -l; }
hz=$(getconf CLK_TCK)
kill -0 "$pid" 2>/dev/null || { echo "the program ended early" >&2; exit 1; }
# Each thread's id, name and utime + stime (the name may hold blanks; the figures follow its ')').
thread_ticks() {
  local t
  for t in /proc/"$pid"/task/*; do
    [ -r "$t/stat" ] || continue
    sed -E 's/^([0-9]+) \((.*)\) (.*)$/\1|\2|\3/' "$t/stat" 2>/dev/null |
      awk -F'|' '{ split($3, f, " "); print $1 "|" $2 "|" f[12] + f[13] }'
  done
}
[ "$per_thread" = 1 ] && { date +%s.%N >"$home/threads.t0"; thread_ticks >"$home/threads.before"; }
before=$(ticks)
xvfb_before=$(xvfb_ticks)
if [ -n "${MARVOLET_PERF:-}" ]; then
  perf record ${MARVOLET_PERF_ARGS:--g} -o "$MARVOLET_PERF" -p "$pid" -- sleep "$window_s" 2>/dev/null >/dev/null
else
  sleep "$window_s"
fi
kill -0 "$pid" 2>/dev/null || { echo "the program ended early" >&2; exit 1; }
after=$(ticks)
xvfb_after=$(xvfb_ticks)
[ "$per_thread" = 1 ] && { thread_ticks >"$home/threads.after"; date +%s.%N >"$home/threads.t1"; }
if [ -n "${MARVOLET_SHOT:-}" ]; then
  import -window root "$MARVOLET_SHOT"
fi
awk -v d=$((after - before)) -v hz="$hz" -v s="$window_s" -v t="$(threads)" \
  -v l="${layout:-default}${panes:+ $panes}" \
  'BEGIN { printf "live CPU while monitoring (%s): %.2f %% of one core (%d ticks in %d s, %d threads)\n", l, 100 * d / hz / s, d, s, t }'
awk -v d=$((xvfb_after - xvfb_before)) -v hz="$hz" -v s="$window_s" \
  'BEGIN { printf "  X server (the Xvfb started here): %.2f %% of one core (%d ticks)\n", 100 * d / hz / s, d }'
if [ "$per_thread" = 1 ]; then
  # A thread that started inside the window counts from zero; one that ended is left out.
  # Over the snapshots' own window, which the reads themselves make a little longer.
  s=$(awk 'NR == 1 { t0 = $1 } NR == 2 { printf "%.3f", $1 - t0 }' "$home/threads.t0" "$home/threads.t1")
  awk -F'|' -v pid="$pid" -v hz="$hz" -v s="$s" '
    NR == FNR { before[$1] = $3; next }
    {
      d = $3 - (($1 in before) ? before[$1] : 0)
      name = ($1 == pid) ? "interface thread" : $2
      by[name] += d
      if ($1 != pid && $2 != "marvolet-draw") rest += d
    }
    END {
      for (n in by) printf "  thread %s: %.2f %%\n", n, 100 * by[n] / hz / s
      printf "  input path (threads other than the interface and drawing threads): %.2f %%\n", 100 * rest / hz / s
    }' "$home/threads.before" "$home/threads.after"
fi
