#!/usr/bin/env bash
# The memory the content server takes for large request bodies: a 300 MB body it must refuse,
# then four 16 MB picture posts it accepts, each sent with curl to the zept-server program.
# Prints the server's resident memory after start, its peak and its resident memory at the end
# (VmRSS, VmHWM of /proc/<pid>/status, in MB).  Target: the refused body costs nothing, and the
# accepted pictures cost no more than a few MB each while they come (they go to disk).
#
#   bench/server/upload_memory.sh [path/to/zept-server] [--port N]
#
# The server defaults to this tree's build; give another build's program to compare.  It listens
# on a port the system picks, or on the one --port names.
set -euo pipefail
cd "$(dirname "$0")/../.."
server=build/default/server/zept-server
listen=0
while (($#)); do
  case "$1" in
    --port)
      [[ "${2:-}" =~ ^[0-9]+$ ]] || { echo "--port takes a port number (0 for any)" >&2; exit 2; }
      listen=$2
      shift 2
      ;;
    *)
      server=$1
      shift
      ;;
  esac
done
work=$(mktemp -d)
pid=""
cleanup() {
  if [[ -n "$pid" ]]; then kill -TERM "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

extra=()
usage=$("$server" --help 2>&1 || true)
if [[ "$usage" == *--home* ]]; then extra=(--home "$work/home"); fi
"$server" --port "$listen" "${extra[@]}" >"$work/out" 2>"$work/err" &
pid=$!
port=""
for _ in $(seq 1 100); do
  if read -r word value <"$work/out" 2>/dev/null && [[ "$word" == port ]]; then port=$value; break; fi
  sleep 0.1
done
[[ -n "$port" ]] || { echo "the server did not start" >&2; cat "$work/err" >&2; exit 1; }
base="http://127.0.0.1:$port"

mb() { awk -v key="$1:" '$1 == key { printf "%.0f", $2 / 1024 }' "/proc/$pid/status"; }
echo "server: $server"
echo "after start:            resident $(mb VmRSS) MB"

key=$(curl -s -X POST "$base/Accounts/Register.aspx?std=2.0" -d imsi=1 |
  sed -n 's/.*"ResultObj":"\([^"]*\)".*/\1/p')
# The posts name the account the client bound.
curl -s -o /dev/null -X POST "$base/Accounts/Bind.aspx?keys=$key&std=2.0" -d uid=2010000004 -d token=T

# 300 MB in one body: refused (413) by a server with a limit, read whole by one without.
head -c $((300 * 1024 * 1024)) /dev/zero |
  curl -s -o /dev/null -w "300 MB body:            status %{http_code}" -X POST \
    -H "Content-Type: application/octet-stream" --data-binary @- \
    "$base/Operates/StatusesUpload.aspx?keys=$key&std=2.0" || true
echo ", resident $(mb VmRSS) MB, peak $(mb VmHWM) MB"

# A real photo (the server's own: it takes no upload that is not a picture), made 16 MB by
# bytes after its end.
curl -s -o "$work/photo.jpg" "$base/pic/large/bench.jpg"
head -c $((16 * 1024 * 1024 - $(stat -c %s "$work/photo.jpg"))) /dev/urandom >>"$work/photo.jpg"
accepted=0
for i in 1 2 3 4; do
  reply=$(curl -s -F "content=photo $i" -F "u_id=2010000004" \
    -F "imgfile=@$work/photo.jpg;filename=file" \
    "$base/Operates/StatusesUpload.aspx?keys=$key&std=2.0")
  if [[ "$reply" == *'"ResultBoolean":true'* ]]; then accepted=$((accepted + 1)); fi
done
echo "four 16 MB photo posts: $accepted accepted, resident $(mb VmRSS) MB, peak $(mb VmHWM) MB"
