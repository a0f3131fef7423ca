#!/usr/bin/env bash
# The time-frequency chart's full picture against sox's spectrogram of the same span and size:
# runs build/bench/bench_timefreq_bench (median of 5 repetitions), times
#   sox in.wav -n remix 1 spectrogram -S 0 -d 10 -x 800 -y 513 -r -o out.png
# five times on the WAV file the benchmark wrote (median), and prints both and their ratio.
# Also prints the live cost per block. Not part of the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v sox >/dev/null 2>&1; then
  echo "sox not found (apt-get install sox)"
  exit 0
fi
exe=build/bench/bench_timefreq_bench
[ -x "$exe" ] || { echo "build first (./scripts/build.sh)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
wav="$work/in.wav"

out=$(MARVOLET_TIMEFREQ_WAV="$wav" QT_QPA_PLATFORM=offscreen "$exe" \
        --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null)
echo "$out"
chart_ms=$(echo "$out" | awk '$1 == "BM_ChartFullPicture_median" { print $2 }')
[ -n "$chart_ms" ] || { echo "no chart figure" >&2; exit 1; }

times=()
for _ in 1 2 3 4 5; do
  start=$(date +%s%N)
  sox "$wav" -n remix 1 spectrogram -S 0 -d 10 -x 800 -y 513 -r -o "$work/out.png"
  end=$(date +%s%N)
  times+=($(( (end - start) / 1000 )))
done
sox_us=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 3p)
awk -v c="$chart_ms" -v s="$sox_us" 'BEGIN {
  printf "chart full picture: %.2f ms (median of 5)\n", c
  printf "sox spectrogram:    %.2f ms (median of 5)\n", s / 1000
  printf "ratio chart/sox:    %.2fx (goal <= 1.0x)\n", c / (s / 1000)
}'
echo "live cost per block (goal below 5.35 ms, half the shortest block period of 10.7 ms):"
echo "$out" | awk '$1 ~ /^BM_Live.*_median$/ { printf "  %s %s ms\n", $1, $2 }'
