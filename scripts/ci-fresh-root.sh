#!/usr/bin/env bash
# Runs the README's test command (QT_QPA_PLATFORM=offscreen ./scripts/test.sh) on a fresh Debian 12:
# a minimal root made with debootstrap from this machine's own apt sources, holding nothing but a
# clone of the committed checkout, so that a package missing from scripts/setup.sh fails here as it
# would on a new machine. The root runs the full build and its tests (scripts/test.sh --quick);
# the two sanitizer passes and the clang build of the plain libraries (scripts/test.sh --sanitizers,
# then --clang) run at the same time on this machine, in a clone of the same commit beside the root. /proc, /sys and /dev (and the compiler cache) are
# mounted for the run and unmounted, and the root and the clone removed, on every exit. Where no
# such root can be made (not root, no debootstrap, no mirror in /etc/apt, a failed debootstrap or
# mount), it says so in one line and runs the whole test command on this machine directly. Sets CI
# (so the benchmarks are not built), passes MARVOLET_JOBS through; exits with the first failing
# part's status. Called by .ci/run. Needs root and network.
#   MARVOLET_CI_DIRECT=1   skip the fresh root (for trying the fall-back path)
#   MARVOLET_CI_TMP=dir    where the root is made (default /var/tmp; needs about 5 GB)
#   MARVOLET_CI_CCACHE=dir the compiler cache kept between runs (default /var/cache/marvolet-ci;
#                          "none" for none); the root sees it as its own, a first run fills it
set -uo pipefail
cd "$(dirname "$0")/.."
top=$PWD
suite=bookworm
export CI=${CI:-1}
log() { echo "ci: $*"; }
since() { local s=$(($(date +%s) - $1)); printf '%dm%02ds' $((s / 60)) $((s % 60)); }

run_directly() {
  log "$1; running the tests on this machine directly (not a fresh root)"
  local t0
  t0=$(date +%s)
  QT_QPA_PLATFORM=offscreen ./scripts/test.sh
  local rc=$?
  log "tests $(since "$t0") (exit $rc)"
  exit "$rc"
}

[ "${MARVOLET_CI_DIRECT:-}" = 1 ] && run_directly "MARVOLET_CI_DIRECT=1"
[ "$(id -u)" -eq 0 ] || run_directly "not root, so no fresh root can be made"
command -v git >/dev/null || run_directly "git is not installed, so the checkout cannot be cloned"
commit=$(git rev-parse --verify -q HEAD) || run_directly "$top is not a git checkout"
if ! command -v debootstrap >/dev/null; then
  log "installing debootstrap"
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -qq --no-install-recommends debootstrap >/dev/null 2>&1 ||
    { apt-get update -qq >/dev/null 2>&1 &&
      apt-get install -y -qq --no-install-recommends debootstrap >/dev/null 2>&1; } ||
    run_directly "debootstrap is not installed and apt-get cannot install it"
fi

# The machine's Debian 12 entries as one-line sources: "deb URI SUITE COMPONENTS...", from the
# deb822 files in sources.list.d and from the classic lists; options such as [signed-by=...] are
# dropped (the Debian archive keys come with apt in the root).
debian_sources() {
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk -v re="^$suite(-updates|-security)?\$" '
      function flush(  n, i, s) {
        if (types ~ /(^| )deb( |$)/ && enabled !~ /^(no|false)$/ && uri != "") {
          n = split(suites, s, " ")
          for (i = 1; i <= n; i++) if (s[i] ~ re) print "deb " uri " " s[i] " " comps
        }
        types = uri = suites = comps = enabled = ""
      }
      /^[ \t]*#/ { next }
      /^[ \t]*$/ { flush(); next }
      { key = tolower($1); sub(/^[^:]*:[ \t]*/, ""); gsub(/[ \t]+/, " ") }
      key == "types:" { types = $0 }  key == "uris:" { uri = $1 }  key == "suites:" { suites = $0 }
      key == "components:" { comps = $0 }  key == "enabled:" { enabled = tolower($0) }
      END { flush() }' "$f"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -E -n 's/^[ \t]*deb[ \t]+(\[[^]]*\][ \t]+)?//p' "$f" |
      awk -v re="^$suite(-updates|-security)?\$" '$2 ~ re { $1 = "deb " $1; print }'
  done
}
sources=$(debian_sources | awk '!seen[$0]++')
mirror=$(awk -v s="$suite" '$3 == s { print $2; exit }' <<<"$sources")
[ -n "$mirror" ] || run_directly "no Debian 12 ($suite) mirror in /etc/apt"

tmp=${MARVOLET_CI_TMP:-/var/tmp}
R=$(mktemp -d "$tmp/marvolet-ci.XXXXXX") || run_directly "cannot make a folder in $tmp"
child=""
san=""          # the host's sanitizer pass (its process group)
S="$R.host"     # its clone of the commit
cache=${MARVOLET_CI_CCACHE:-/var/cache/marvolet-ci}

# Ends what still runs inside the root, unmounts everything beneath it (deepest first) and removes
# it; the root is left in place, with a message, if anything stays mounted.
cleanup() {
  local rc=$? pids p i m
  trap - EXIT INT TERM HUP
  [ -n "$child" ] && { kill -TERM -- "-$child" || kill -TERM "$child"; } 2>/dev/null
  [ -n "$san" ] && { kill -TERM -- "-$san" || kill -TERM "$san"; wait "$san"; } 2>/dev/null
  for i in 1 2 3 4 5 6 7 8 9 10 11; do
    pids=""
    for p in /proc/[0-9]*; do
      [ "$(readlink "$p/root" 2>/dev/null)" = "$R" ] && pids="$pids ${p#/proc/}"
    done
    [ -z "$pids" ] && break
    # shellcheck disable=SC2086
    if [ "$i" -lt 11 ]; then kill -TERM $pids 2>/dev/null; sleep 1; else kill -KILL $pids 2>/dev/null; sleep 1; fi
  done
  mounted() { awk -v r="$R" 'index($5, r "/") == 1 { print $5 }' /proc/self/mountinfo | sort -r; }
  for m in $(mounted); do umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null; done
  if [ -n "$(mounted)" ]; then
    log "still mounted beneath $R, left in place: $(mounted | tr '\n' ' ')"
  else
    rm -rf --one-file-system "$R" "$R.log"
  fi
  rm -rf --one-file-system "$S" "$S.log"
  san=""
  exit "$rc"
}
trap cleanup EXIT
for sig in INT:130 TERM:143 HUP:129; do
  trap "log 'interrupted (SIG${sig%:*}); ending the run and removing the root'; exit ${sig#*:}" "${sig%:*}"
done

t0=$(date +%s)
log "making a fresh Debian 12 root in $R from $mirror"
# Each step runs in a process group of its own (setsid), so that an interrupted run can end all of it.
setsid -w debootstrap --variant=minbase "$suite" "$R" "$mirror" >"$R.log" 2>&1 &
child=$!
wait "$child"
rc=$?
child=""
if [ $rc -ne 0 ]; then
  msg="debootstrap failed ($(tail -n 1 "$R.log"))"
  cleanup_then_direct=1
fi
t_debootstrap=$(since "$t0")
log "debootstrap $t_debootstrap"

if [ -z "${cleanup_then_direct:-}" ]; then
  printf '%s\n' "$sources" >"$R/etc/apt/sources.list"
  # Packages installed into the root start no services.
  printf '#!/bin/sh\nexit 101\n' >"$R/usr/sbin/policy-rc.d" && chmod +x "$R/usr/sbin/policy-rc.d"
  cp -L /etc/resolv.conf "$R/etc/resolv.conf" 2>/dev/null
  if ! git clone -q --no-checkout "$top" "$R/root/marvolet" ||
     ! git -C "$R/root/marvolet" checkout -q --detach "$commit"; then
    msg="the checkout cannot be cloned into the root"
    cleanup_then_direct=1
  fi
fi
if [ -z "${cleanup_then_direct:-}" ]; then
  if ! mount -t proc proc "$R/proc" || ! mount -t sysfs sysfs "$R/sys" ||
     ! mount --rbind /dev "$R/dev" || ! mount --make-rslave "$R/dev"; then
    msg="/proc, /sys or /dev cannot be mounted in the root"
    cleanup_then_direct=1
  fi
fi
if [ -n "${cleanup_then_direct:-}" ]; then
  (cleanup)
  trap - EXIT
  run_directly "$msg"
fi
# The compiler cache: a folder of this machine bound to the root's own. Without it every build
# starts cold, which is slower but proves the same.
if [ "$cache" != none ] && mkdir -p "$cache" "$R/root/.cache/ccache" &&
   mount --bind "$cache" "$R/root/.cache/ccache"; then
  log "compiler cache $cache"
else
  log "no compiler cache"
  cache=none
fi
[ -z "$(git status --porcelain --untracked-files=no 2>/dev/null)" ] ||
  log "uncommitted changes are not part of this run"
log "testing commit $commit"

in_root() {
  setsid -w chroot "$R" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    ${CI:+CI="$CI"} ${MARVOLET_JOBS:+MARVOLET_JOBS="$MARVOLET_JOBS"} \
    QT_QPA_PLATFORM=offscreen bash -c "cd /root/marvolet && $1" &
  child=$!
  wait "$child"
  local rc=$?
  child=""
  return $rc
}

# The sanitizer passes on this machine, in a clone of the same commit, while the root works.
t_san0=$(date +%s)
if git clone -q --no-checkout "$top" "$S" && git -C "$S" checkout -q --detach "$commit"; then
  log "sanitizer passes on this machine in $S (log $S.log)"
  [ "$cache" != none ] && export CCACHE_DIR="$cache"
  setsid -w bash -c "cd '$S' && QT_QPA_PLATFORM=offscreen ./scripts/test.sh --sanitizers &&
                     ./scripts/test.sh --clang" >"$S.log" 2>&1 &
  san=$!
else
  log "the checkout cannot be cloned for the sanitizer passes"
  exit 1
fi

# The set-up runs once on its own to time it; the test command then finds everything present.
t0=$(date +%s)
in_root ./scripts/setup.sh
rc=$?
t_setup=$(since "$t0")
log "set-up $t_setup (exit $rc)"
t_tests="-"
if [ $rc -eq 0 ]; then
  t0=$(date +%s)
  in_root 'QT_QPA_PLATFORM=offscreen ./scripts/test.sh --quick'
  rc=$?
  t_tests=$(since "$t0")
fi
log "fresh Debian 12 root: debootstrap $t_debootstrap, set-up $t_setup, build and tests $t_tests (exit $rc)"
wait "$san"
rc_san=$?
san=""
log "sanitizer passes on this machine: $(since "$t_san0") (exit $rc_san)"
grep -E '^[0-9]+% tests passed' "$S.log" | sed 's/^/ci: sanitizers: /'
if [ $rc_san -ne 0 ]; then
  tail -n 60 "$S.log"
  [ $rc -eq 0 ] && rc=$rc_san
fi
exit $rc
