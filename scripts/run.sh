#!/usr/bin/env bash
# Builds the program and opens it on the demo recording.
set -euo pipefail
cd "$(dirname "$0")/.."
"$PWD/scripts/build.sh"
if [ -f build/demo/marvolet-demo.wav ]; then
  exec build/marvolet "$@" build/demo/marvolet-demo.wav
fi
exec build/marvolet "$@"
