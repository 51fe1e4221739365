#!/usr/bin/env bash
# The modem check's failures as the user sees them in the information box:
# another identity (message 3), nothing listening on the port (95), CTS held
# off (2), and with /C the check going on without CTS to the modem's answer.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/modem_env.bash"

A=0A0B0C12AB34CD
netsim_start --modem "$A,port=0" --modem "0D0E0F56CD78EF,port=0,cts=off"
home="$E2E_TMP/home"
modem_home "$home" "Erika Muster" "0A0B0C12AB3499"  # not the modem's identity

# Waits for TEXT from the start-up transfer run in session NAME, then opens
# the information box and waits for TEXT in it.
info_shows() {
  local name=$1 text=$2 secs=${3:-10}
  e2e_wait_for "$name" "$text" "$secs"
  e2e_keys "$name" Enter
  e2e_wait_gone "$name" "$text"
  e2e_keys "$name" M-m
  e2e_wait_for "$name" "Modem info"
  e2e_keys "$name" m
  e2e_wait_for "$name" "$text" "$secs"
  e2e_keys "$name" Enter
  e2e_wait_gone "$name" "$text"
  e2e_stop "$name"
}

e2e_start id 80 25 LANG=C CORVANEL_HOME="$home" CORVANEL_COM1="$NETSIM_URL_0A0B0C12AB34CD"
info_shows id "The modem's identity does not match the last 8 digits"
grep -q "12AB34CD < ATI7" "$NETSIM_LOG" || e2e_fail "the identity was not asked for"

e2e_start none 80 25 LANG=C CORVANEL_HOME="$home" CORVANEL_COM1="rfc2217://127.0.0.1:$(free_port)"
info_shows none "Modem port not available (Setup menu, Modem on COM)"

e2e_start cts 80 25 LANG=C CORVANEL_HOME="$home" CORVANEL_COM1="$NETSIM_URL_0D0E0F56CD78EF"
info_shows cts "Modem not ready - is it connected and switched on?"

# With /C the lines are not looked at: the commands go out without CTS, the
# modem answers, and its identity (not the home's) decides.
e2e_start ctsc 80 25 LANG=C CORVANEL_HOME="$home" CORVANEL_COM1="$NETSIM_URL_0D0E0F56CD78EF" -- /C
info_shows ctsc "The modem's identity does not match the last 8 digits" 25
grep -q "56CD78EF < ATI7" "$NETSIM_LOG" || e2e_fail "no command reached the modem with /C"
echo "modem_check: ok"
