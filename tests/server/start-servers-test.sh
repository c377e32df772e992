#!/usr/bin/env bash
# The run script's start of the servers, 50 times: each start names every port, the authority
# and the account, and the servers answer on them.  The starts go in five lanes side by side,
# each with a home of its own: quicker, and a busier machine, where a race shows sooner.
#   start-servers-test.sh ZEPT_SERVER SCRIPTS_FOLDER [STARTS]
set -uo pipefail
server=$1
source "$2/start-servers.sh"
starts=${3:-50}
lanes=5

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

# Whether the content server on the port answers the path with 200, asked through bash's own
# socket rather than a curl started for each look.
answers() {
  local fd status
  exec {fd}<>"/dev/tcp/127.0.0.1/$1" || return 1
  printf 'GET %s HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' "$2" >&"$fd"
  read -rt 10 -u "$fd" _ status _
  exec {fd}>&-
  [[ "$status" == 200 ]]
}

# One lane's starts, one after another; its exit status is how many failed.
lane() {
  local home="$root/lane$1" failed=0 i
  work="" server_pid=""
  trap 'if [[ -n "$server_pid" ]]; then kill -TERM "$server_pid" 2>/dev/null; fi' EXIT
  for ((i = 1; i <= starts / lanes; ++i)); do
    work=$(mktemp -d -p "$root")
    # The start says nothing of its own: the run script stops at its first complaint.
    if ! start_zept_server "$server" --port 0 --threads 4 --home "$home/content" \
      --platform "$home/platform" 2>"$root/said$1"; then
      echo "lane $1, start $i: not ready: port=$port platform=$platform_port" \
        "site=$platform_site_port authority=$authority account=$account" >&2
      cat "$work/server.err" >&2
      failed=$((failed + 1))
    elif [[ -s "$root/said$1" ]]; then
      echo "lane $1, start $i: $(cat "$root/said$1")" >&2
      failed=$((failed + 1))
    elif ! answers "$port" "/lookup?id=1" ||
      ! curl -sf -o /dev/null --cacert "$authority" \
        --resolve "api.ziza.example:$platform_port:127.0.0.1" \
        "https://api.ziza.example:$platform_port/oauth2/authorize?client_id=2718093456&redirect_uri=http%3A%2F%2Fwww.zept.example%2Fcallback.aspx"
    then
      echo "lane $1, start $i: the servers named their ports but do not answer" >&2
      failed=$((failed + 1))
    fi
    kill -TERM "$server_pid" 2>/dev/null
    wait "$server_pid" 2>/dev/null
    server_pid=""
    rm -rf "$work"
  done
  return "$failed"
}

pids=()
for ((n = 1; n <= lanes; ++n)); do
  lane "$n" &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do
  wait "$pid"
  failed=$((failed + $?))
done
echo "$((starts - failed)) passed, $failed failed"
((failed == 0))
