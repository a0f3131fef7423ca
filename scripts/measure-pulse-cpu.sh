#!/usr/bin/env bash
# Monitoring through a sound server against the simulated card: starts a PulseAudio server of its
# own (a null sink whose monitor is the default source, on a socket in a throw-away folder), then,
# round after round, scripts/measure-live-cpu.sh --threads through the server (--pulse) and on the
# simulated card, one after the other. Prints every round and the medians: the whole program's
# share of one core both ways, their ratio (goal: at most 1.2) and the share of the sound input
# path's threads through the server (goal: at most 2.5 %), with the load average before and
# after. It ends only the server it started. Not part of the tests.
#   [MARVOLET_EXE=other/marvolet] scripts/measure-pulse-cpu.sh [rounds] [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
window_s=${2:-10}
for tool in pulseaudio pactl; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/setup.sh)" >&2; exit 1; }
done
dir=$(mktemp -d)
server=""
cleanup() {
  [ -n "$server" ] && kill -TERM "$server" 2>/dev/null || true
  [ -n "$server" ] && wait "$server" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
mkdir -p "$dir/run/pulse" "$dir/state"
cat >"$dir/server.pa" <<PA
load-module module-native-protocol-unix socket=$dir/native auth-anonymous=1
load-module module-null-sink sink_name=measure_sink rate=48000 channels=2 format=s16le
set-default-sink measure_sink
set-default-source measure_sink.monitor
PA
export XDG_RUNTIME_DIR="$dir/run" PULSE_RUNTIME_PATH="$dir/run/pulse" PULSE_STATE_PATH="$dir/state"
export PULSE_SERVER="unix:$dir/native"
HOME="$dir" pulseaudio -n -F "$dir/server.pa" --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
  --disable-shm=yes --log-target=stderr >"$dir/server.log" 2>&1 &
server=$!
for _ in $(seq 1 100); do
  pactl info >/dev/null 2>&1 && break
  kill -0 "$server" 2>/dev/null || { echo "pulseaudio stopped at once:" >&2; cat "$dir/server.log" >&2; exit 1; }
  sleep 0.1
done
pactl info >/dev/null 2>&1 || { echo "pulseaudio did not answer" >&2; exit 1; }
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
for r in $(seq 1 "$rounds"); do
  scripts/measure-live-cpu.sh --pulse --threads "$window_s" >"$dir/pulse.$r" 2>&1 ||
    { echo "round $r through the server failed:" >&2; cat "$dir/pulse.$r" >&2; exit 1; }
  scripts/measure-live-cpu.sh "$window_s" >"$dir/sim.$r" 2>&1 ||
    { echo "round $r on the simulated card failed:" >&2; cat "$dir/sim.$r" >&2; exit 1; }
  p=$(sed -n 's/^live CPU.*: \([0-9.]*\) % of one core.*/\1/p' "$dir/pulse.$r")
  i=$(sed -n 's/.*input path.*: \([0-9.]*\) %.*/\1/p' "$dir/pulse.$r")
  s=$(sed -n 's/^live CPU.*: \([0-9.]*\) % of one core.*/\1/p' "$dir/sim.$r")
  echo "$p $s $i" >>"$dir/rows"
  echo "round $r: through the server $p %, simulated card $s %, input path $i %"
done
printf 'medians of %d rounds of %d s: through the server %s %%, simulated card %s %%, ratio %s (1.2), input path %s %% (2.5)\n' \
  "$rounds" "$window_s" "$(cut -d' ' -f1 "$dir/rows" | median)" "$(cut -d' ' -f2 "$dir/rows" | median)" \
  "$(awk '{ print $1 / $2 }' "$dir/rows" | median)" "$(cut -d' ' -f3 "$dir/rows" | median)"
echo "load average before: $load_before, after: $(cut -d' ' -f1-3 /proc/loadavg)"
