#!/usr/bin/env bash
# Builds everything and runs every test: the full build, then the plain C++ libraries (common/,
# platform/core/, audio/core/, app/core/) and their tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer. Headless: needs no display and no sound card.
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=offscreen
"$PWD/scripts/build.sh"
jobs=${MARVOLET_JOBS:-$(nproc)}  # MARVOLET_JOBS limits parallel compiles on a shared machine
ctest --test-dir build -j"$jobs" --output-on-failure --timeout 600

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMARVOLET_CORE_ONLY=ON \
      -DMARVOLET_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan -j"$jobs" --output-on-failure --timeout 600
