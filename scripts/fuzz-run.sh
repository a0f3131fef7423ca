#!/usr/bin/env bash
# Runs one libFuzzer target of tools/fuzz for a bounded time; the scripts fuzz-wav.sh,
# fuzz-overlay.sh, fuzz-settings.sh and fuzz-sim-input.sh call it.
# Builds the whole tree with clang into build-fuzz/ (-DMARVOLET_FUZZ=ON: every library with the
# fuzzer's coverage and the address and undefined-behaviour checks), but only the target and the
# libraries it needs; starts from the seed corpus in tools/fuzz/<corpus>, keeps the grown corpus in
# build-fuzz/corpus-<target>/ and leaves any failing input in build-fuzz/artifacts-<target>/.
# Usage: scripts/fuzz-run.sh TARGET SEED-CORPUS MAX-LEN [seconds] [libFuzzer options...]
# One process (one core); not part of scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
target="$1" seeds="$2" maxlen="$3"
seconds="${4:-60}"
shift 3
if [ $# -gt 0 ]; then shift; fi
"$PWD/scripts/setup.sh"
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMARVOLET_FUZZ=ON -DMARVOLET_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build build-fuzz -j"${MARVOLET_JOBS:-2}" --target "fuzz_$target"
# Absolute: a target may run in a folder of its own.
corpus="$PWD/build-fuzz/corpus-$target" artifacts="$PWD/build-fuzz/artifacts-$target/"
mkdir -p "$corpus" "$artifacts"
cp -n "tools/fuzz/$seeds"/* "$corpus/" 2>/dev/null || true
dict=()
[ -f "tools/fuzz/$target.dict" ] && dict=(-dict="$PWD/tools/fuzz/$target.dict")
export QT_QPA_PLATFORM=offscreen
exec "build-fuzz/tools/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len="$maxlen" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$artifacts" "${dict[@]}" "$@" "$corpus"
