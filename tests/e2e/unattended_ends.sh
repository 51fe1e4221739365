#!/usr/bin/env bash
# How unattended runs end when something from outside goes wrong: /O stopped
# by SIGTERM (as a service is stopped) finishes its mail and ends with 0; /O
# whose terminal goes away ends with 4; a home that cannot be written and a
# message file found nowhere give a clear line on standard error and the
# status 3, before anything is taken from the network.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/modem_env.bash"

has_line() { grep -qF -- "$2" "$1" || e2e_fail "no line '$2' in: $(cat "$1")"; }

# Waits until FILE holds TEXT (default 20 s).
wait_line() {
  local until
  until=$(e2e_deadline "${3:-20}")
  while (($(e2e_now) < until)); do
    grep -qF -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  e2e_fail "no line '$2' in: $(cat "$1")"
}

echo_network
url=$NETSIM_URL_0A0B0C12AB34CD

# /O as a service: no terminal, stopped by SIGTERM once its item has gone
# out; the echo that came back is written out before it ends.
printf 'on line\r\n' >"$home/OUT/O.TXT"
printf '%s,C:\\OUT\\O.TXT\r\n' "$E" >"$home/TZR.JOB"
CORVANEL_HOME="$home" CORVANEL_COM1="$url" LANG=C setsid "$CORVANEL_BIN" /O \
  </dev/null >/dev/null 2>"$E2E_TMP/err-o" &
pid=$!
wait_line "$E2E_TMP/err-o" " $(e2e_msg 136)$E: C:\\O.TXT" 40
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
((status == 0)) || e2e_fail "/O stopped by SIGTERM ended with $status"
has_line "$E2E_TMP/err-o" " $(e2e_msg 137)"
cmp "$home/OUT/O.TXT" "$home/O.TXT" || e2e_fail "O.TXT was not written out"

# /O on a terminal, its lines to a file: the terminal goes away.
printf '%s,C:\\OUT\\O.TXT\r\n' "$E" >"$home/TZR.JOB"
cmd=$(printf '%q ' env CORVANEL_HOME="$home" CORVANEL_COM1="$url" LANG=C "$CORVANEL_BIN" /O)
e2e_tmux new-session -d -s tty -x 80 -y 25 \
  "trap '' HUP; $cmd 2>$(printf %q "$E2E_TMP/err-t"); echo \$? >$(printf %q "$E2E_TMP/status-t")"
wait_line "$E2E_TMP/err-t" " $(e2e_msg 135)$E" 40
e2e_wait_for tty "$(e2e_msg 102)" 20
e2e_stop tty
until=$(e2e_deadline 20)
while [[ ! -s $E2E_TMP/status-t ]] && (($(e2e_now) < until)); do sleep 0.1; done
[[ $(cat "$E2E_TMP/status-t" 2>/dev/null) == 4 ]] ||
  e2e_fail "a lost terminal ended with '$(cat "$E2E_TMP/status-t" 2>/dev/null)'"
has_line "$E2E_TMP/err-t" " $(e2e_msg 138)"

# Runs /B on HOME with the environment given; sets status and err.
batch() {
  local home=$1
  shift
  status=0
  env CORVANEL_HOME="$home" CORVANEL_COM1="$url" LANG=C "$@" setsid -w "$CORVANEL_BIN" /B \
    </dev/null >/dev/null 2>"$E2E_TMP/err-b" || status=$?
}

# A home that cannot be made: its place is a file.
printf 'x' >"$E2E_TMP/blocker"
batch "$E2E_TMP/blocker/home"
((status == 3)) || e2e_fail "a home that cannot be made ended with $status"
has_line "$E2E_TMP/err-b" " $(e2e_msg 139)$E2E_TMP/blocker/home"

# No message file in the home nor in the resource folder.
mkdir -p "$E2E_TMP/empty"
batch "$home" CORVANEL_RESOURCES="$E2E_TMP/empty"
((status == 3)) || e2e_fail "no message file ended with $status"
has_line "$E2E_TMP/err-b" " Message file missing (TZR-?.MSG)"

# /O whose device server goes away once the item is out: the port is opened
# and the modem checked again, which fails, and the run ends with 1 so that
# a service starts it again; it does not listen to the dead line for good.
netsim_start --modem "$A,port=0" --echo "$E"
server=${NETSIM_PIDS[-1]}
printf '%s,C:\\OUT\\O.TXT\r\n' "$E" >"$home/TZR.JOB"
CORVANEL_HOME="$home" CORVANEL_COM1="$NETSIM_URL_0A0B0C12AB34CD" LANG=C setsid "$CORVANEL_BIN" /O \
  </dev/null >/dev/null 2>"$E2E_TMP/err-gone" &
pid=$!
NETSIM_PIDS+=("$pid") # a run that never ends goes with the simulators
wait_line "$E2E_TMP/err-gone" " $(e2e_msg 135)$E" 40
kill "$server"
wait_line "$E2E_TMP/err-gone" " $(e2e_msg 95)" 30
status=0
wait "$pid" || status=$?
((status == 1)) || e2e_fail "/O without its device server ended with $status"
echo "unattended_ends: ok"
