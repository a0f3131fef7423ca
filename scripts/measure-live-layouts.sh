#!/usr/bin/env bash
# Every pane kind in every layout while monitoring the simulated sound card, against the default
# layout (both channels, the waveform over the spectrum): for each kind, round after round, the
# default layout and that kind in the single, side-by-side and stacked layouts (with the waveform
# in the other pane, or the spectrum beside the waveform) run at the same time, each a program of
# its own under an Xvfb of its own (scripts/measure-live-cpu.sh), so that all of them see the
# same load; then the 3-D picture with the time-frequency chart in both two-pane layouts, and
# the wavelet layout. Prints every round and, per layout, the median of the rounds' ratios to
# the default layout's figure (goal: at most 1.5), the medians of both figures and the load
# average before and after. Not part of the tests.
#   [MARVOLET_EXE=other/marvolet] scripts/measure-live-layouts.sh [rounds] [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
window_s=${2:-6}
partner() { [ "$1" = wave ] && echo spectrum || echo wave; }
groups=()
for k in wave spectrum transfer 3d chart; do
  groups+=("single:$k side:$k,$(partner "$k") stacked:$k,$(partner "$k")")
done
groups+=("side:3d,chart stacked:3d,chart stacked:chart,3d" "wavelet:")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
share() { sed -n 's/^live CPU.*: \([0-9.]*\) % of one core.*/\1/p' "$1"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
run_case() {  # layout:panes, output file
  local layout=${1%%:*} panes=${1#*:}
  local args=()
  [ "$layout" != default ] && args+=(--layout "$layout")
  [ -n "$panes" ] && args+=(--panes "$panes")
  # A start that fails (the machine is shared) is tried once more; its message is kept.
  scripts/measure-live-cpu.sh "${args[@]}" "$window_s" >"$2" 2>&1 && return 0
  { echo "$1 failed once:"; cat "$2"; } >>"$out/failures"
  scripts/measure-live-cpu.sh "${args[@]}" "$window_s" >"$2" 2>&1
}
printf '%-22s %s\n' "layout" "ratio to the default layout (median of $rounds), default %, layout %"
for group in "${groups[@]}"; do
  read -r -a cases <<<"$group"
  for r in $(seq 1 "$rounds"); do
    pids=()
    run_case default: "$out/default.$r" &
    pids+=($!)
    for i in "${!cases[@]}"; do
      run_case "${cases[$i]}" "$out/case$i.$r" &
      pids+=($!)
    done
    for p in "${pids[@]}"; do wait "$p" || true; done
    d=$(share "$out/default.$r")
    [ -n "$d" ] || { echo "round $r: the default layout failed:" >&2; cat "$out/default.$r" >&2; exit 1; }
    for i in "${!cases[@]}"; do
      c=$(share "$out/case$i.$r")
      [ -n "$c" ] || { echo "round $r: ${cases[$i]} failed:" >&2; cat "$out/case$i.$r" >&2; exit 1; }
      echo "$c $d" >>"$out/pairs$i"
    done
  done
  for i in "${!cases[@]}"; do
    ratio=$(awk '{ print $1 / $2 }' "$out/pairs$i" | median)
    dm=$(cut -d' ' -f2 "$out/pairs$i" | median)
    cm=$(cut -d' ' -f1 "$out/pairs$i" | median)
    printf '%-22s %.2f  (%s %%, %s %%; rounds: %s)\n' "${cases[$i]%:}" "$ratio" "$dm" "$cm" \
      "$(awk '{ printf("%s%.2f", (NR > 1 ? " " : ""), $1 / $2) }' "$out/pairs$i")"
    rm -f "$out/pairs$i"
  done
done
[ -f "$out/failures" ] && cat "$out/failures"
echo "load average before: $load_before, after: $(cut -d' ' -f1-3 /proc/loadavg)"
