#!/bin/sh
# Runs a part of the suite in a network namespace of its own, with no way off loopback, and
# with every name lookup and every connection or datagram that would leave the machine written
# down twice over: by a guard in each test process (OffLoopbackGuard.cpp, which names the host
# looked up) and by a watch on the namespace's interface (OffLoopbackWatch.cpp, which sees every
# packet, the resolver's own included).  Fails when the part fails or when anything was written.
# usage: run-off-loopback.sh GUARD.so WATCH BUILD-DIR CTEST REGEX
set -u
guard=$1 watch=$2 build=$3 ctest=$4 regex=$5
# CTest starts each test in its own folder: a relative guard would load in none of them.
case $guard in /*) ;; *) guard=$PWD/$guard ;; esac
if ! command -v unshare >/dev/null || ! unshare -rn true 2>/dev/null; then
  echo "skipped: this machine does not let a test make a network namespace (unshare -rn)"
  exit 77
fi
if ! command -v ip >/dev/null; then
  echo "skipped: no ip command to bring loopback up in the namespace"
  exit 77
fi
if ! unshare -rn sh -c 'ip link set lo up && exec "$1" /dev/null true' sh "$watch"; then
  echo "skipped: this machine does not let a namespace watch its own loopback (packet socket)"
  exit 77
fi
calls=$(mktemp "${TMPDIR:-/tmp}/zept-off-loopback-XXXXXX")
packets=$(mktemp "${TMPDIR:-/tmp}/zept-off-loopback-packets-XXXXXX")
trap 'rm -f "$calls" "$packets"' EXIT
# Runs a command in a namespace of its own with the guard in it and the watch around it.  The
# one route, the default one, leads into loopback: the app, which reads the routes for its
# reachability, believes it is online, and what would have left passes the watch, then goes no
# further.  (IPv6 has no route off loopback here at all: such a connection fails at once and
# only the guard sees it.)  A lookup that slips through waits a second for its answer, not the
# resolver's ten: a leak shows as a failure with its list, not as a test out of time.
watched() {
  unshare -rn sh -c 'ip link set lo up && ip route add default dev lo || exit 1
    watch=$1 packets=$2 calls=$3 guard=$4
    shift 4
    exec "$watch" "$packets" env ZEPT_OFF_LOOPBACK_LOG="$calls" LD_PRELOAD="$guard" \
      RES_OPTIONS="timeout:1 attempts:1" "$@"' \
    sh "$watch" "$packets" "$calls" "$guard" "$@"
}
# First the guard and the watch show that they see: a lookup made on purpose is noted by both.
watched getent ahosts off-loopback-check.invalid >/dev/null
if ! grep -q " lookup off-loopback-check.invalid" "$calls" ||
  ! grep -q " query off-loopback-check.invalid" "$packets"; then
  echo "the guard or the watch did not see a lookup made on purpose:"
  cat "$calls" "$packets"
  exit 1
fi
: >"$calls"
: >"$packets"
# The part runs as the suite does (each test suite in a process of its own), the guard in every one;
# the part is named by suites, also where the run around it runs whole programs.
unset ZEPT_TEST_WHOLE
watched "$ctest" --test-dir "$build" -R "$regex" -j 2 --output-on-failure
status=$?
left=0
if [ -s "$calls" ]; then
  echo "lookups and connections that would leave this machine (pid, what, where):"
  sort -u -k2 "$calls"
  left=1
fi
if [ -s "$packets" ]; then
  echo "packets that would have left this machine (count, what):"
  sort "$packets" | uniq -c
  left=1
fi
[ "$left" -eq 0 ] || exit 1
if [ "$status" -eq 70 ]; then
  echo "the watch on the namespace's loopback failed or lost packets: nothing can be said"
  exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "the part of the suite failed in the namespace (status $status)"
  exit 1
fi
echo "nothing looked a name up or sent anything off loopback"
