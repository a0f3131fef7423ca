#!/usr/bin/env bash
# Fuzzes the settings file as a frame set reads, draws and writes it, with libFuzzer for a bounded
# time (default 60 s), the settings' sections and keys as its dictionary; see scripts/fuzz-run.sh.
# Usage: scripts/fuzz-settings.sh [seconds]     (not part of scripts/test.sh)
exec "$(dirname "$0")/fuzz-run.sh" settings corpus-settings 8192 "${1:-60}"
