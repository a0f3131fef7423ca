#!/usr/bin/env bash
# Fuzzes the forms of the simulated sound card's input (MARVOLET_SIM_INPUT: the texts and a WAV
# file's bytes) with libFuzzer for a bounded time (default 60 s); see scripts/fuzz-run.sh.
# Usage: scripts/fuzz-sim-input.sh [seconds]     (not part of scripts/test.sh)
exec "$(dirname "$0")/fuzz-run.sh" sim_input corpus-sim-input 4096 "${1:-60}"
