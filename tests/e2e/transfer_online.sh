#!/usr/bin/env bash
# Mail > Online stays connected: a job queued while it runs is sent and its
# echo received on the same connection; Esc ends the run, and only then is the
# received file written out and offered. The listening notice says that Esc
# ends it.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/modem_env.bash"

echo_network
printf 'late letter\r\n' >"$home/OUT/LATE.TXT"

e2e_start o 80 25 LANG=C CORVANEL_HOME="$home" CORVANEL_COM1="$NETSIM_URL_0A0B0C12AB34CD"
e2e_wait_for o "Quit File Edit"
netsim_wait_log "12AB34CD line released" 1 30 # the start-up run is over

e2e_keys o M-m
e2e_wait_for o "Online"
e2e_keys o o
netsim_wait_log "12AB34CD < ATO" 2 30
e2e_wait_for o "Listening for packets ... (Esc stops)" # the way out is shown
printf '%s,C:\\OUT\\LATE.TXT\r\n' "$E" >"$home/TZR.JOB"
for _ in $(seq 200); do
  grep -q ",$A,$E,S " "$home/TZR.LOG" 2>/dev/null && grep -q ",$E,$A,R" "$home/TZR.LOG" && break
  sleep 0.1
done
grep -q ",$A,$E,S " "$home/TZR.LOG" || e2e_fail "the late job was not sent"
grep -q ",$E,$A,R" "$home/TZR.LOG" || e2e_fail "the echo was not received"
sleep 3 # a run that did not stay on line would release the port meanwhile
(($(netsim_log_count "12AB34CD line released") == 1)) || e2e_fail "the run did not stay on line"
[[ ! -e $home/LATE.TXT ]] || e2e_fail "the mail was written out while on line"

e2e_keys o Escape
e2e_wait_for o "From:  $E" 20
netsim_wait_log "12AB34CD line released" 2
e2e_keys o Enter
e2e_wait_for o "New files - Enter loads one:"
e2e_keys o Escape
e2e_wait_gone o "New files"
cmp "$home/OUT/LATE.TXT" "$home/LATE.TXT" || e2e_fail "LATE.TXT did not come back whole"
e2e_keys o M-q
[[ $(e2e_wait_exit o) == 0 ]] || e2e_fail "quit did not end with 0"
echo "transfer_online: ok"
