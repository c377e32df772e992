#!/bin/sh
# Runs a part of the suite in a network namespace of its own, with no way off loopback, and
# with every name lookup and every connection or datagram that would leave the machine written
# down (OffLoopbackGuard.cpp): fails when the part fails or when anything was written down.
# usage: run-off-loopback.sh GUARD.so BUILD-DIR CTEST REGEX
set -u
guard=$1 build=$2 ctest=$3 regex=$4
if ! command -v unshare >/dev/null || ! unshare -rn true 2>/dev/null; then
  echo "skipped: this machine does not let a test make a network namespace (unshare -rn)"
  exit 77
fi
if ! command -v ip >/dev/null; then
  echo "skipped: no ip command to bring loopback up in the namespace"
  exit 77
fi
log=$(mktemp "${TMPDIR:-/tmp}/zept-off-loopback-XXXXXX")
trap 'rm -f "$log"' EXIT
# The part runs as the suite does (each test suite in a process of its own), the guard in every one.
# The one route, the default one, leads into loopback: the app, which reads the routes for its
# reachability, believes it is online, yet nothing can leave.
unshare -rn sh -c 'ip link set lo up && ip route add default dev lo || exit 1
  ZEPT_OFF_LOOPBACK_LOG="$1" LD_PRELOAD="$2" exec "$3" --test-dir "$4" -R "$5" -j 2 --output-on-failure' \
  sh "$log" "$guard" "$ctest" "$build" "$regex"
status=$?
if [ -s "$log" ]; then
  echo "traffic that would leave this machine (pid, what, where):"
  sort -u -k2 "$log"
  exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "the part of the suite failed in the namespace (status $status)"
  exit 1
fi
echo "nothing looked a name up or sent anything off loopback"
