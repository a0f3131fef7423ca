#!/usr/bin/env bash
# Fuzzes the reader of the overlay spectrum file (and the spectrum pane that shows what it read)
# with libFuzzer for a bounded time (default 60 s); see scripts/fuzz-run.sh.
# Usage: scripts/fuzz-overlay.sh [seconds]     (not part of scripts/test.sh)
exec "$(dirname "$0")/fuzz-run.sh" overlay_file corpus-overlay 4096 "${1:-60}"
