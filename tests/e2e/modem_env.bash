# Sourced by the modem_*.sh end-to-end tests (after lib.sh): the simulator in
# the background and a Corvanel home that uses it.
#
#   netsim_start [ARGS...]          starts corvanel-netsim with a control port;
#                                   sets NETSIM_LOG and NETSIM_URL_<ADDRESS>
#   netsim_control COMMAND          one control command; fails unless it says ok
#   netsim_log_count PATTERN        lines of the simulator's log holding PATTERN
#   netsim_wait_log PATTERN COUNT [SECONDS]
#                                   waits until COUNT lines of the log hold PATTERN
#   modem_home HOME NAME ADDRESS    a home with that identity on COM1
#   echo_network [KEYS]             A, E, the simulator with the echo station, and
#                                   home (COM1 on A, an empty OUT folder); KEYS
#                                   are more modem keys of A ("noise-between=1")
#   two_runs_network [KEYS]         A and B, a modem each, the echo station E, and
#                                   home with profiles P1 (A) and P2 (B), an
#                                   empty OUT folder and an empty job file; KEYS
#                                   are more modem keys of both ("pace=1")
#   two_runs_batch                  /B of P1 and P2 at the same moment; fails
#                                   unless both end with 0 (their stderr in
#                                   $E2E_TMP/err.P1 and err.P2)
#   free_port                       a port on 127.0.0.1 where nothing listens

: "${CORVANEL_SRC:=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
NETSIM_BIN="$CORVANEL_BUILD/corvanel-netsim"
NETSIM_PIDS=()

netsim_cleanup() {
  local pid
  for pid in "${NETSIM_PIDS[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  e2e_cleanup
}
trap netsim_cleanup EXIT

netsim_start() {
  local ready="$E2E_TMP/netsim.ready.$RANDOM"
  NETSIM_LOG="$E2E_TMP/netsim.log"
  [[ -x $NETSIM_BIN ]] || e2e_fail "no simulator at $NETSIM_BIN" || return 1
  "$NETSIM_BIN" --control 0 --log "$NETSIM_LOG" "$@" >"$ready" &
  NETSIM_PIDS+=($!)
  local i
  for i in $(seq 50); do
    grep -q '^ready' "$ready" 2>/dev/null && break
    sleep 0.1
  done
  grep -q '^ready' "$ready" || e2e_fail "the simulator did not start: $(cat "$ready")" || return 1
  local word address url
  while read -r word address url _; do
    [[ $word == station && $url == rfc2217://* ]] && printf -v "NETSIM_URL_$address" '%s' "$url"
    [[ $word == control ]] && NETSIM_CONTROL=${address#*:}
  done <"$ready"
  return 0
}

netsim_control() {
  local reply
  exec 7<>"/dev/tcp/127.0.0.1/$NETSIM_CONTROL"
  printf '%s\n' "$1" >&7
  read -r -t 5 reply <&7 || true
  exec 7>&-
  [[ $reply == ok ]] || e2e_fail "control '$1' answered '$reply'"
}

netsim_log_count() {
  local n
  n=$(grep -c -- "$1" "$NETSIM_LOG" 2>/dev/null) || true
  echo "${n:-0}"
}

netsim_wait_log() {
  local pattern=$1 count=$2 until
  until=$(e2e_deadline "${3:-10}")
  while (($(e2e_now) < until)); do
    (($(netsim_log_count "$pattern") >= count)) && return 0
    sleep 0.1
  done
  e2e_fail "not $count lines with '$pattern' in the simulator's log"
}

modem_home() {
  bash "$CORVANEL_SRC/tools/demo.sh" --write-config "$1" "$2" "$3" 1
}

# The network of the transfer tests: the user's station A on the simulator and
# the echo station E; home is a Corvanel home on COM1 with an empty OUT folder.
# The arguments are more modem keys of A.
echo_network() {
  A=0A0B0C12AB34CD
  E=0D0E0F56CD78EF
  netsim_start --modem "$A,port=0${1:+,$1}" --echo "$E"
  home="$E2E_TMP/home"
  modem_home "$home" "Erika Muster" "$A"
  mkdir -p "$home/OUT"
}

two_runs_network() {
  A=0A0B0C12AB34CD
  B=0A0B0C56CD78EF
  E=0D0E0F99AA88BB
  netsim_start --modem "$A,port=0,configured=1${1:+,$1}" \
    --modem "$B,port=0,configured=1${1:+,$1}" --echo "$E"
  home="$E2E_TMP/home"
  modem_home "$home" "Erika Muster" "$A"
  mkdir -p "$home/OUT"
  modem_home "$home/P1" "Erika Muster" "$A>P1"
  modem_home "$home/P2" "Otto Normal" "$B>P2"
  : >"$home/TZR.JOB"
}

two_runs_batch() {
  local profile url pids=() pid status=0
  for profile in P1 P2; do
    url="NETSIM_URL_$([[ $profile == P1 ]] && echo "$A" || echo "$B")"
    CORVANEL_HOME="$home" TZR=$profile CORVANEL_COM1="${!url}" LANG=C setsid -w \
      "$CORVANEL_BIN" /B </dev/null >"$E2E_TMP/out.$profile" 2>"$E2E_TMP/err.$profile" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || status=$?; done
  ((status == 0)) || e2e_fail "a run ended with $status: $(cat "$E2E_TMP"/err.*)"
}

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
