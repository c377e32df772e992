# Sourced by scripts/run (and its test): starts the local servers and waits for their ready
# lines.
#
# start_zept_server PROGRAM [ARGUMENTS...] runs the program in the background with its output in
# "$work/server.out" and "$work/server.err" ($work: a folder of the caller's) and waits, up to
# $server_wait seconds (60), until it has named its ports, its authority and its account, or has
# ended.  It sets server_pid, port, platform_port, platform_site_port, authority and account
# (empty when not said) and returns 1 unless all were said.

# Run rather than sourced, it only says what it is.
if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  echo "usage: source scripts/start-servers.sh, then start_zept_server PROGRAM [ARGUMENTS...]"
  echo "(scripts/run does; it is not a command of its own)"
  exit 0
fi

start_zept_server() {
  local out="$work/server.out" err="$work/server.err"
  # The files are there before the server starts, so the first look never misses them.
  : >"$out"
  : >"$err"
  "$@" >>"$out" 2>>"$err" &
  server_pid=$!
  port="" platform_port="" platform_site_port="" authority="" account=""
  local deadline=$((SECONDS + ${server_wait:-60})) word a b c d ended="" pause
  # The looks are 50 ms apart, waited out by a read that times out on a pipe no one writes to:
  # a sleep started for each would cost a process start every time.
  exec {pause}<> <(:)
  while :; do
    # Whole lines only: a line still being written has no line break yet and waits its turn.
    while read -r word a b c d; do
      case "$word $a" in
        "port $a") port=$a ;;
        "platform port") platform_port=$b ;;
        "platform site") platform_site_port=$c ;;
        "platform authority") authority=$b ;;
        "platform account") account="$b $c" ;;
      esac
    done <"$out"
    if [[ -n "$account" || -n "$ended" ]] || ((SECONDS >= deadline)); then break; fi
    # A server that ended has said all it will: its lines are read once more.
    kill -0 "$server_pid" 2>/dev/null || ended=1
    [[ -n "$ended" ]] || read -rt 0.05 -u "$pause" || :
  done
  exec {pause}>&-
  [[ -n "$port" && -n "$platform_port" && -n "$platform_site_port" && -n "$authority" &&
    -n "$account" ]]
}
