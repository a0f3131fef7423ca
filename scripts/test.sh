#!/usr/bin/env bash
# Builds everything and runs every test: the full build, then the plain C++ libraries (common/,
# platform/core/, audio/core/, app/core/) and their tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the drawing thread's tests under ThreadSanitizer. Headless:
# needs no display and no sound card.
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

# The drawing thread under ThreadSanitizer: the platform's thread and surface tests and the
# drawing pass's tests and the arrow keys during a playback on the demo, in a build of their own.
tsan_targets="platform_screensurface_test analysis_frameset_draw_test app_pump_test app_demo_panes_test"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMARVOLET_TSAN=ON -DMARVOLET_BENCH=OFF >/dev/null
cmake --build build-tsan -j"$jobs" --target $tsan_targets
export TSAN_OPTIONS="suppressions=$PWD/tests/support/tsan.supp halt_on_error=1 second_deadlock_stack=1"
export QT_NO_GLIB=1  # Qt's own event dispatcher, not GLib's
ctest --test-dir build-tsan -j"$jobs" --output-on-failure --timeout 600 \
      -R '^((DrawThread|ScreenSurface|DrawTest|PumpTest|ProgramOnTheDemo)\.|DemoWindowTest\.PanesDuringPlayback)'
