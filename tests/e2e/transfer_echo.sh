#!/usr/bin/env bash
# A letter sent with F9 to the simulator's echo station comes back as a file:
# the job line is queued and marked, the received file holds the letter's
# bytes, the run's notice counts both, the log has the ",S" and ",R" lines, and
# Enter in the list of new files loads the letter into the editor. Collecting
# afterwards finds no new mail.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/modem_env.bash"

echo_network
# Control bytes that the link escapes travel inside the letter too.
printf 'Dear echo,\r\nplease send this back.\r\nbytes \x01\x02\x03\x10 end\r\n' >"$home/OUT/LETTER.TXT"

e2e_start s 80 25 LANG=C CORVANEL_HOME="$home" CORVANEL_COM1="$NETSIM_URL_0A0B0C12AB34CD"
# The start-up transfer run finds nothing to send and returns to the editor.
e2e_wait_for s "1  1 Ins" 30
grep -q "12AB34CD < ATO" "$NETSIM_LOG" || e2e_fail "the start-up run did not go on line"

e2e_keys s F9
e2e_wait_for s "Send file:"
e2e_type s 'C:\OUT\LETTER.TXT'
e2e_keys s Enter
e2e_wait_for s "Send another file as well?"
e2e_keys s Enter # No is preselected
e2e_wait_for s "Network address:"
e2e_type s "$E"
e2e_keys s Enter

# The notice of what the run did, the information box of the echoed message,
# then the list of new files.
e2e_wait_for s "Transfer ended - items sent: 1, messages received: 1" 40
e2e_wait_for s "From:  $E" 10
e2e_keys s Enter
e2e_wait_for s "New files - Enter loads one:" 20
e2e_wait_for s "LETTER.TXT"
e2e_keys s Enter # the highlight starts on the first file
e2e_wait_for s "please send this back." 10

cmp "$home/OUT/LETTER.TXT" "$home/LETTER.TXT" || e2e_fail "the echoed file differs from the letter"
[[ ! -e $home/TZR.JOB ]] || e2e_fail "the job file was left: $(cat -v "$home/TZR.JOB")"
log=$(tr -d '\r' <"$home/TZR.LOG")
grep -Eq "^[0-9]{2}\.[0-9]{2}\.[0-9]{2},[0-9]{2}:[0-9]{2}:[0-9]{2},$A,$E,S [0-9]+$" <<<"$log" ||
  e2e_fail "no send line in the log: $log"
grep -Eq "^[0-9]{2}\.[0-9]{2}\.[0-9]{2},[0-9]{2}:[0-9]{2}:[0-9]{2},$E,$A,R$" <<<"$log" ||
  e2e_fail "no receive line in the log: $log"
ls "$home"/*.MMR >/dev/null 2>&1 && e2e_fail "a mailbox file was left: $(ls "$home")"

# The log viewer shows both lines under the heading; No keeps the log.
e2e_keys s M-m
e2e_wait_for s "Traffic log"
e2e_keys s t
e2e_wait_for s "Date           Time           From"
e2e_wait_for s "$A $E S"
e2e_keys s Escape
e2e_wait_for s "Delete the log?"
e2e_keys s Enter
e2e_wait_gone s "Delete the log?"
[[ -s $home/TZR.LOG ]] || e2e_fail "the log was deleted"

# Collecting again finds no mailbox file: the run ends with "No new mail".
e2e_keys s M-m
e2e_wait_for s "Collect mail"
e2e_keys s c
e2e_wait_for s "No new mail" 30
(($(netsim_log_count "12AB34CD < ATO") == 3)) || e2e_fail "collect did not run a transfer"
e2e_keys s Enter
e2e_wait_gone s "No new mail"

e2e_keys s M-q
[[ $(e2e_wait_exit s) == 0 ]] || e2e_fail "quit did not end with 0"
echo "transfer_echo: ok"
