#!/usr/bin/env bash
# Builds everything and runs every test: the full build, then the plain C++ libraries (common/,
# platform/core/, audio/core/, app/core/) and their tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the drawing thread's tests under ThreadSanitizer. Headless:
# needs no display and no sound card. Every build treats compiler warnings as errors.
#   scripts/test.sh               everything
#   scripts/test.sh --quick       the full build and its tests only (the developer's loop)
#   scripts/test.sh --sanitizers  the two sanitizer passes only (CI runs them beside the fresh root)
#   scripts/test.sh --clang       the plain libraries and their tests built with clang (the fuzz
#                                 targets' compiler) only; the whole run ends with it
# With CI set in the environment the benchmarks are not built.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=all
case "${1:-}" in
  "") ;;
  --quick) mode=quick ;;
  --sanitizers) mode=sanitizers ;;
  --clang) mode=clang ;;
  *) echo "usage: $0 [--quick | --sanitizers | --clang]" >&2; exit 2 ;;
esac
export QT_QPA_PLATFORM=offscreen
export MARVOLET_WERROR=ON
[ -n "${CI:-}" ] && export MARVOLET_BENCH=OFF
jobs=${MARVOLET_JOBS:-$(nproc)}  # MARVOLET_JOBS limits parallel compiles on a shared machine

if [ "$mode" = all ] || [ "$mode" = quick ]; then
  "$PWD/scripts/build.sh"
  ctest --test-dir build -j"$jobs" --output-on-failure --timeout 600
fi
[ "$mode" = quick ] && exit 0

"$PWD/scripts/setup.sh"
# The compiler cache of scripts/build.sh, where installed.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

if [ "$mode" != clang ]; then
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMARVOLET_CORE_ONLY=ON \
      -DMARVOLET_SANITIZE=ON -DMARVOLET_WERROR=ON "${launcher[@]}" >/dev/null
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan -j"$jobs" --output-on-failure --timeout 600

# The drawing thread under ThreadSanitizer: the platform's thread and surface tests, the drawing
# pass's tests, the pump, the stops and the commands during a pass, the arrow keys during a
# playback on the demo and the first picture drawn while the window shows, in a build of their own.
tsan_targets="platform_screensurface_test analysis_frameset_draw_test app_pump_test app_stop_during_pass_test app_demo_panes_test app_held_pass_commands_test app_main_window_commands_test"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMARVOLET_TSAN=ON -DMARVOLET_BENCH=OFF \
      -DMARVOLET_WERROR=ON "${launcher[@]}" >/dev/null
cmake --build build-tsan -j"$jobs" --target $tsan_targets
export TSAN_OPTIONS="suppressions=$PWD/tests/support/tsan.supp halt_on_error=1 second_deadlock_stack=1"
export QT_NO_GLIB=1  # Qt's own event dispatcher, not GLib's
ctest --test-dir build-tsan -j"$jobs" --output-on-failure --timeout 600 \
      -R '^((DrawThread|ScreenSurface|DrawTest|PumpTest|ProgramOnTheDemo|StopDuringPassTest|HeldPassCommandsTest)\.|DemoWindowTest\.PanesDuringPlayback|CommandStatesTest\.TheFirstPicture)'
fi

# The plain libraries and their tests with clang (the numbers are those of the g++ build: the
# FFT and level tests compare bit for bit).
if [ "$mode" = all ] || [ "$mode" = clang ]; then
  cmake -S . -B build-clang -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DMARVOLET_CORE_ONLY=ON -DMARVOLET_WERROR=ON "${launcher[@]}" >/dev/null
  cmake --build build-clang -j"$jobs"
  ctest --test-dir build-clang -j"$jobs" --output-on-failure --timeout 600
fi
