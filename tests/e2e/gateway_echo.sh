#!/usr/bin/env bash
# `make run-gateway`: Corvanel in gateway mode with the simulator's gateway
# station on the demo home's gateway directory, opening with the letter that
# says what to do. The letter sent with F9 to the echo station is queued in
# VEXA.JOB, goes out through the gateway, comes back into the gateway
# directory, and Collect mail lists and opens it. The gateway logs both ways
# in VEXA.LOG; quitting the demo stops the simulator.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

E=0D0E0F56CD78EF
demo="$E2E_TMP/demo"
gw="$demo/gateway-home/VEXA"
: "${CORVANEL_SRC:=$(cd "$(dirname "$0")/../.." && pwd)}"
cmd=$(printf '%q ' env LANG=C CORVANEL_DEMO="$demo" bash "$CORVANEL_SRC/tools/demo.sh" --gateway \
  "$CORVANEL_BUILD")
e2e_tmux new-session -d -s demo -x 80 -y 25 "$cmd; echo \$? >$(printf %q "$E2E_TMP/status-demo")"
e2e_wait_for demo "1  1 Ins" 20
e2e_wait_for demo "A letter to try the gateway." # the letter that says what to do is open

e2e_keys demo F9
e2e_wait_for demo "$(e2e_msg 39)"
e2e_type demo 'C:\LETTER.TXT'
e2e_keys demo Enter
e2e_wait_for demo "$(e2e_msg 41)"
e2e_keys demo n
e2e_wait_for demo "$(e2e_msg 58)"
e2e_type demo "$E" # the first key replaces what the field offers
e2e_keys demo Enter
e2e_wait_gone demo "$(e2e_msg 58)"

until=$(e2e_deadline 10)
while [[ ! -e $gw/LETTER.TXT ]] && (($(e2e_now) < until)); do sleep 0.1; done
cmp "$demo/gateway-home/LETTER.TXT" "$gw/LETTER.TXT" || e2e_fail "the letter did not come back whole"
[[ $(tr -d '\r\n' <"$gw/VEXA.JOB") == "!${E:1},\\LETTER.TXT" ]] ||
  e2e_fail "VEXA.JOB holds: $(cat -v "$gw/VEXA.JOB")"
log=$(tr -d '\r' <"$gw/VEXA.LOG")
grep -q ",0A0B0C12AB34CD,$E,S [0-9]*$" <<<"$log" || e2e_fail "no send line in VEXA.LOG: $log"
grep -q ",$E,0A0B0C12AB34CD,R$" <<<"$log" || e2e_fail "no receive line in VEXA.LOG: $log"

e2e_keys demo M-m
e2e_wait_for demo "Collect mail"
e2e_keys demo c
e2e_wait_for demo "$(e2e_msg 63)"
e2e_wait_for demo 'C:\VEXA\LETTER.TXT'
e2e_keys demo Enter # the highlight starts on the first file
e2e_wait_for demo "...\\VEXA\\LETTER.TXT"
e2e_wait_for demo "A letter to try the gateway."
e2e_keys demo M-q
until=$(e2e_deadline 10)
while [[ ! -s $E2E_TMP/status-demo ]] && (($(e2e_now) < until)); do sleep 0.1; done
[[ $(cat "$E2E_TMP/status-demo" 2>/dev/null) == 0 ]] || e2e_fail "the demo did not end with 0"
! pgrep -f -- "--log $demo/netsim.log" >/dev/null || e2e_fail "the simulator still runs"
echo "gateway_echo: ok"
