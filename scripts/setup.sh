#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the benchmarks need.
# Does nothing when they are all present. Runs apt-get as root, or through sudo.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  # scripts/build.sh's compiler cache.
  ccache
  qt6-base-dev qt6-svg-dev
  # Qt's own Japanese texts for the standard dialogs (qtbase_ja), loaded at start-up.
  qt6-translations-l10n
  # desktop-file-validate, which the desktop entry's test runs.
  desktop-file-utils
  portaudio19-dev libasound2-dev
  # The sound server's own client library (its header; loaded at run time like PortAudio).
  libpulse-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # The Japanese fonts the font mapping and text tests expect (Gothic and Mincho faces), and the
  # comma-decimal locales (de_DE, fr_FR) of the C-locale number tests.
  fonts-ipafont-gothic fonts-ipafont-mincho locales-all
  libfftw3-dev libsndfile1-dev
  # g++'s sanitizer runtimes (AddressSanitizer, UndefinedBehaviorSanitizer, ThreadSanitizer);
  # build-essential brings them already, named here because scripts/test.sh links them.
  libasan8 libubsan1 libtsan2
  # clang with libFuzzer for scripts/fuzz-wav.sh.
  clang libclang-rt-14-dev
  libpoppler-qt6-dev sox
  # The end-to-end tests through a sound server of their own: the server, its clients (pactl,
  # pacat, parecord) and ALSA's pulse plugin, which PortAudio reaches it through.
  pulseaudio pulseaudio-utils libasound2-plugins
  # The measuring scripts: Xvfb (a server of their own on a display it picks), uptime.
  procps xvfb xauth
  # scripts/measure-live-cpu.sh: the screen taken with import.
  imagemagick
  # scripts/measure-live-cpu.sh: xdotool turns monitoring on through the menu; perf samples it.
  xdotool linux-perf
  # .ci/run (scripts/ci-fresh-root.sh): the fresh Debian root the tests run in.
  debootstrap
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
