#!/usr/bin/env bash
# Start-up to the first painted window: the program on the demo recording against a trivial Qt
# window (build/tools/marvolet-trivial-window, the same 900 x 600), each started under Xvfb
# (1600 x 1000) by build/tools/marvolet-startup-probe, which times it to the screen's final
# picture (and reads the processor time the program had used by then). The two are started in
# turn for each round (paired), after one warm-up round that is not counted, with one throw-away
# home and profile for all rounds; prints every round, the medians of the wall times and of the
# processor times, their ratios (goal: at most 1.5) and the load average. Not part of the tests.
# With MARVOLET_PERF=file, `perf record -g` samples every counted start of the program into
# file.N (one file per round).
#   [MARVOLET_EXE=other/marvolet] [MARVOLET_PERF=perf.data] scripts/measure-startup.sh [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/xvfb-display.sh
exe=${MARVOLET_EXE:-build/marvolet}  # another build to compare with
probe=build/tools/marvolet-startup-probe
trivial=build/tools/marvolet-trivial-window
demo=build/demo/marvolet-demo.wav
rounds=${1:-7}
for f in "$exe" "$probe" "$trivial"; do
  [ -x "$f" ] || { echo "build first (./scripts/build.sh): no $f" >&2; exit 1; }
done
[ -f "$demo" ] || { echo "build first (./scripts/build.sh): no $demo" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "Xvfb is not installed (scripts/setup.sh)" >&2; exit 1; }
home=$(mktemp -d)
cleanup() {
  stop_xvfb
  rm -rf "$home"
}
trap cleanup EXIT
start_xvfb
mkdir -p "$home/runtime" && chmod 700 "$home/runtime"
run() {  # prints "wall-ms cpu-ms" of one start of "$@"
  env MARVOLET_AUDIO=sim HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    XDG_RUNTIME_DIR="$home/runtime" DISPLAY="$display" QT_QPA_PLATFORM=xcb "$probe" "$@" \
    2>>"$home/stderr.txt" | awk '/^startup_ms/ { print $2, $4 }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
program=("$exe" "$PWD/$demo")
run "$trivial" >/dev/null
run "${program[@]}" >/dev/null  # warm-up: first start writes the desktop entry and settings
: >"$home/trivial" && : >"$home/program"
for r in $(seq 1 "$rounds"); do
  t=$(run "$trivial")
  if [ -n "${MARVOLET_PERF:-}" ]; then  # the processor time read is then perf's own
    p=$(run perf record ${MARVOLET_PERF_ARGS:--g} -o "$MARVOLET_PERF.$r" -- "${program[@]}")
  else
    p=$(run "${program[@]}")
  fi
  [ -n "$t" ] && [ -n "$p" ] || { echo "round $r failed:" >&2; cat "$home/stderr.txt" >&2; exit 1; }
  echo "$t" >>"$home/trivial"
  echo "$p" >>"$home/program"
  echo "round $r: trivial window ${t% *} ms (processor ${t#* } ms), program on the demo ${p% *} ms (processor ${p#* } ms)"
done
wt=$(cut -d' ' -f1 "$home/trivial" | median)
wp=$(cut -d' ' -f1 "$home/program" | median)
ct=$(cut -d' ' -f2 "$home/trivial" | median)
cp=$(cut -d' ' -f2 "$home/program" | median)
awk -v wt="$wt" -v wp="$wp" -v ct="$ct" -v cp="$cp" -v l="$(cut -d' ' -f1-3 /proc/loadavg)" -v n="$rounds" \
  'BEGIN { printf "start-up medians of %d: trivial window %s ms, program on the demo %s ms, ratio %.2f; processor time %s and %s ms, ratio %.2f (load average %s)\n", n, wt, wp, wp / wt, ct, cp, cp / ct, l }'
