#!/usr/bin/env bash
# Fuzzes the WAV/RF64 header parser with libFuzzer for a bounded time (default 60 s); see
# scripts/fuzz-run.sh for the build, the corpus and the artifacts.
# Usage: scripts/fuzz-wav.sh [seconds]     (not part of scripts/test.sh)
exec "$(dirname "$0")/fuzz-run.sh" wave_header corpus 4096 "${1:-60}"
