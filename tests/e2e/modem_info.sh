#!/usr/bin/env bash
# The modem information box (Mail > Modem info) against the simulator: the
# user's data, a signal bar that follows the simulator's signal value, the
# port released when the box closes; the same over a pseudo-terminal; and no
# CPU used while Corvanel waits for a modem that does not answer.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/modem_env.bash"

A=0A0B0C12AB34CD
full=█ light=░
bar() { printf "%${1}s" "" | sed "s/ /$full/g"; printf "%$((24 - $1))s" "" | sed "s/ /$light/g"; }

netsim_start --modem "$A,port=0,signal=96" --modem "0D0E0F56CD78EF,port=0,mute=1"
home="$E2E_TMP/home"
modem_home "$home" "Erika Muster" "$A"

# Over RFC 2217. The start-up transfer run comes first and releases the port.
e2e_start m 80 25 LANG=C CORVANEL_HOME="$home" CORVANEL_COM1="$NETSIM_URL_0A0B0C12AB34CD"
e2e_wait_for m "Quit File Edit"
netsim_wait_log "12AB34CD line released" 1 30
e2e_keys m M-m
e2e_wait_for m "Modem info"
e2e_keys m m
e2e_wait_for m "Name:      Erika Muster"
e2e_wait_for m "Address:   $A"
e2e_wait_for m "Corvanel (DOS/PD) 1.10"
e2e_wait_for m "Signal:  $(bar 12)"
netsim_control "signal $A 255"
e2e_wait_for m "Signal:  $(bar 24)"
netsim_control "signal $A 0"
e2e_wait_for m "Signal:  $(bar 0)"
netsim_control "signal $A 40"
e2e_wait_for m "Signal:  $(bar 5)"
e2e_keys m Escape
e2e_wait_gone m "Signal:"
sleep 0.5
(($(netsim_log_count "12AB34CD line released") >= 2)) || e2e_fail "the port was not closed"
grep -q "12AB34CD < ATS44?" "$NETSIM_LOG" || e2e_fail "no signal query in the log"
e2e_cpu_idle m
e2e_keys m M-q
[[ $(e2e_wait_exit m) == 0 ]] || e2e_fail "quit did not end with 0"

# Over a pseudo-terminal of the simulator: no modem lines, so CTS and DCD
# read as on; the lock is gone when the box closes.
netsim_start --modem "$A,pty=$E2E_TMP/com1,signal=64"
mkdir -p "$E2E_TMP/lock"
# Without a carrier the start-up transfer run waits for it until a key stops
# it, leaving the modem in command state (a pseudo-terminal cannot hang up).
# Esc is pressed until the run has released the port.
netsim_control "carrier $A off"
e2e_start p 80 25 LANG=C CORVANEL_HOME="$home" CORVANEL_COM1="$E2E_TMP/com1" \
  CORVANEL_LOCK_DIR="$E2E_TMP/lock"
e2e_wait_for p "Waiting for the radio carrier" 30
for _ in $(seq 40); do
  [[ -z $(ls "$E2E_TMP/lock") ]] && break
  e2e_keys p Escape
  sleep 0.5
done
[[ -z $(ls "$E2E_TMP/lock") ]] || e2e_fail "the start-up run kept the port"
e2e_wait_gone p "Waiting for the radio carrier"
e2e_keys p M-m
e2e_wait_for p "Modem info"
e2e_keys p m
e2e_wait_for p "Signal:  $(bar 8)"
ls "$E2E_TMP/lock" | grep -q '^LCK\.\.pts_' || e2e_fail "no lock while the port is open"
e2e_keys p Escape
e2e_wait_gone p "Signal:"
[[ -z $(ls "$E2E_TMP/lock") ]] || e2e_fail "the lock was left: $(ls "$E2E_TMP/lock")"
e2e_stop p

# A modem that never answers: Corvanel waits without using the CPU behind the
# plain wait notice, then says that nothing answered, where the bar would be.
silent="No answer from the modem on COM1"
e2e_start q 80 25 LANG=C CORVANEL_HOME="$home" CORVANEL_COM1="$NETSIM_URL_0D0E0F56CD78EF"
# The start-up transfer run meets the silence first.
e2e_wait_for q "Please wait ..." 10
[[ $(e2e_screen q) != *"TZR"* ]] || { e2e_dump q; e2e_fail "the wait notice speaks of TZR"; }
e2e_wait_for q "$silent" 15
[[ $(e2e_screen q) != *"reports an error"* ]] || { e2e_dump q; e2e_fail "silence is called an error"; }
e2e_keys q Enter
e2e_wait_gone q "$silent"
e2e_keys q M-m
e2e_wait_for q "Modem info"
e2e_keys q m
e2e_wait_for q "Signal:"
e2e_cpu_idle q 3
e2e_wait_for q "$silent" 15
e2e_keys q Enter
e2e_wait_gone q "$silent"
e2e_stop q
# The same in German.
e2e_start qd 80 25 LANG=de_DE.UTF-8 CORVANEL_HOME="$home" CORVANEL_COM1="$NETSIM_URL_0D0E0F56CD78EF"
e2e_wait_for qd "Bitte warten ..." 10
[[ $(e2e_screen qd) != *"TZR"* ]] || { e2e_dump qd; e2e_fail "the German wait notice speaks of TZR"; }
e2e_wait_for qd "Keine Antwort vom Modem an COM1" 15
e2e_stop qd
echo "modem_info: ok"
