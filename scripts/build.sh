#!/usr/bin/env bash
# Configures and builds the program, its tests and benchmarks into build/.
#   MARVOLET_WERROR=ON|OFF  compiler warnings are errors (scripts/test.sh sets ON)
#   MARVOLET_BENCH=ON|OFF   the benchmarks (scripts/test.sh sets OFF under CI)
# Unset, each keeps the value build/ has (first default: OFF and ON), so that switching between
# this script and scripts/test.sh does not rebuild everything.
set -euo pipefail
cd "$(dirname "$0")/.."
"$PWD/scripts/setup.sh"
jobs=${MARVOLET_JOBS:-$(nproc)}  # MARVOLET_JOBS limits parallel compiles on a shared machine
# AUTOMOC in an existing build tree does not always notice QObject classes in headers that a
# checkout or merge has added; when the set of source files changes, have it scan everything again.
mkdir -p build
sources=$(find common platform ui audio analysis app res tools tests bench -name '*.h' -o -name '*.cpp' | sort)
if [ "$sources" != "$(cat build/.source-list 2>/dev/null)" ]; then
  find build -path '*_autogen*' \( -name ParseCache.txt -o -name timestamp \) -delete 2>/dev/null || true
  printf '%s' "$sources" > build/.source-list
fi
# A compiler cache, where installed, keeps rebuilds of other checkouts of the tree short; paths are
# taken relative to the checkout so that two checkouts share their entries.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
options=()
[ -n "${MARVOLET_WERROR:-}" ] && options+=(-DMARVOLET_WERROR="$MARVOLET_WERROR")
[ -n "${MARVOLET_BENCH:-}" ] && options+=(-DMARVOLET_BENCH="$MARVOLET_BENCH")
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "${options[@]}" >/dev/null
cmake --build build -j"$jobs"
