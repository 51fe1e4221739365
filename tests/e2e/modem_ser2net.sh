#!/usr/bin/env bash
# The distribution's ser2net between Corvanel and the modem: ser2net serves
# the pseudo-terminal of the simulator's modem over RFC 2217, and Corvanel
# reaches it at rfc2217://127.0.0.1:PORT. Behind ser2net a pseudo-terminal
# reports every modem line off and switching DTR and RTS gets no answer.
# Without /C the check stops at CTS; with /C the modem check passes, the
# signal box shows its bar, and a file sent to the echo station comes back.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/modem_env.bash"

if ! command -v ser2net >/dev/null; then
  echo "modem_ser2net: skipped: ser2net is not installed (apt-get install ser2net)"
  exit 77
fi

A=0A0B0C12AB34CD
E=0D0E0F56CD78EF
full=█ light=░
bar() { printf "%${1}s" "" | sed "s/ /$full/g"; printf "%$((24 - $1))s" "" | sed "s/ /$light/g"; }

netsim_start --modem "$A,pty=$E2E_TMP/modem,signal=96" --echo "$E"
port=$(free_port)
cat >"$E2E_TMP/ser2net.yaml" <<EOF
connection: &modem
  accepter: telnet(rfc2217),tcp,127.0.0.1,$port
  connector: serialdev,$E2E_TMP/modem,4800n81,local
EOF
ser2net -n -u -c "$E2E_TMP/ser2net.yaml" -P "$E2E_TMP/ser2net.pid" >"$E2E_TMP/ser2net.log" 2>&1 &
NETSIM_PIDS+=($!)
until=$(e2e_deadline 10)
until (exec 8<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do
  (($(e2e_now) < until)) || e2e_fail "ser2net does not listen: $(cat "$E2E_TMP/ser2net.log")"
  sleep 0.1
done
url=rfc2217://127.0.0.1:$port
home="$E2E_TMP/home"
modem_home "$home" "Erika Muster" "$A"

# True while the program of NAME holds a connection (its port is open).
holds_port() { find "/proc/$(e2e_pid "$1")/fd" -lname 'socket:*' 2>/dev/null | grep -q .; }

# Waits until the program of NAME has closed its port (default 30 s).
wait_port_closed() {
  local until
  until=$(e2e_deadline "${2:-30}")
  while holds_port "$1"; do
    (($(e2e_now) < until)) || e2e_fail "$1 still holds the port" || return 1
    sleep 0.2
  done
}

# Without /C the start-up run finds CTS off and says so.
e2e_start off 80 25 LANG=C CORVANEL_HOME="$home" CORVANEL_COM1="$url"
e2e_wait_for off "Modem not ready - is it connected and switched on?" 20
e2e_keys off Enter
e2e_wait_gone off "Modem not ready"
e2e_keys off M-q
[[ $(e2e_wait_exit off) == 0 ]] || e2e_fail "quit did not end with 0"
(($(netsim_log_count "12AB34CD < ATI7") == 0)) || e2e_fail "a command went out without /C"

# With /C the start-up run sets the modem up. It goes on line only when the
# carrier is there: a pseudo-terminal cannot hang the modem up (DTR), so
# without a carrier the run waits for it until keys stop it, leaving the
# modem in command state for the box.
netsim_control "carrier $A off"
e2e_start on 80 25 LANG=C CORVANEL_HOME="$home" CORVANEL_COM1="$url" -- /C
e2e_wait_for on "Waiting for the radio carrier" 60
grep -q "12AB34CD < ATI7" "$NETSIM_LOG" || e2e_fail "the identity was not asked for"
grep -q "12AB34CD < AT&W" "$NETSIM_LOG" || e2e_fail "the modem was not set up"
for _ in $(seq 40); do
  holds_port on || break
  e2e_keys on Escape
  sleep 0.5
done
wait_port_closed on 5
e2e_wait_gone on "Waiting for the radio carrier"
e2e_keys on M-m
e2e_wait_for on "Modem info"
e2e_keys on m
e2e_wait_for on "Signal:  $(bar 12)" 20
netsim_control "signal $A 200"
e2e_wait_for on "Signal:  $(bar 24)"
e2e_keys on Escape
e2e_wait_gone on "Signal:"
wait_port_closed on 10
e2e_keys on M-q
[[ $(e2e_wait_exit on) == 0 ]] || e2e_fail "quit did not end with 0"

# One echo round trip, unattended, with the carrier back.
netsim_control "carrier $A on"
mkdir -p "$home/OUT"
printf 'through ser2net\r\nbytes \x01\x02\x03\x10\xff end\r\n' >"$home/OUT/ECHO.TXT"
printf '%s,C:\\OUT\\ECHO.TXT\r\n' "$E" >"$home/TZR.JOB"
e2e_start b 80 25 LANG=C CORVANEL_HOME="$home" CORVANEL_COM1="$url" -- /B /C
[[ $(e2e_wait_exit b 90) == 0 ]] || e2e_fail "the batch run did not end with 0"
cmp "$home/OUT/ECHO.TXT" "$home/ECHO.TXT" || e2e_fail "the file did not come back whole"
[[ ! -e $home/TZR.JOB ]] || e2e_fail "the job file was left: $(cat -v "$home/TZR.JOB")"
log=$(tr -d '\r' <"$home/TZR.LOG")
grep -q ",$A,$E,S " <<<"$log" || e2e_fail "no send line in the log: $log"
grep -q ",$E,$A,R$" <<<"$log" || e2e_fail "no receive line in the log: $log"
echo "modem_ser2net: ok"
