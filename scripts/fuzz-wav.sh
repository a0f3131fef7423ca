#!/usr/bin/env bash
# Fuzzes the WAV/RF64 header parser with libFuzzer for a bounded time (default 60 s).
# Builds tools/fuzz on its own with clang into build-fuzz/, starts from the seed corpus in
# tools/fuzz/corpus and leaves any crashing input in build-fuzz/artifacts/.
# Usage: scripts/fuzz-wav.sh [seconds]     (not part of scripts/test.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
"$PWD/scripts/setup.sh"
cmake -S tools/fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz
mkdir -p build-fuzz/corpus build-fuzz/artifacts
cp -n tools/fuzz/corpus/* build-fuzz/corpus/ 2>/dev/null || true
build-fuzz/fuzz_wave_header -max_total_time="$seconds" -max_len=4096 -timeout=10 \
  -artifact_prefix=build-fuzz/artifacts/ build-fuzz/corpus
