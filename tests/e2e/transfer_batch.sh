#!/usr/bin/env bash
# /B: the start-up run sends the queue to the echo station and the program
# ends by itself. A line already marked done is not sent again; the echoed
# files are written without questions, and one whose name begins with TZR,
# from a sender that no id file lists, goes to TZR_DENY.$$$.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/modem_env.bash"

echo_network
printf 'first letter\r\n' >"$home/OUT/B.TXT"
printf 'a program file\r\n' >"$home/OUT/TZRNOTE.TXT"
printf 'never sent\r\n' >"$home/OUT/OLD.TXT"
printf '!D0E0F56CD78EF,C:\\OUT\\OLD.TXT\r\n%s,C:\\OUT\\B.TXT\r\n%s,C:\\OUT\\TZRNOTE.TXT\r\n' "$E" "$E" \
  >"$home/TZR.JOB"

e2e_start b 80 25 LANG=C CORVANEL_HOME="$home" CORVANEL_COM1="$NETSIM_URL_0A0B0C12AB34CD" -- /B
[[ $(e2e_wait_exit b 60) == 0 ]] || e2e_fail "the batch run did not end with 0"

[[ ! -e $home/TZR.JOB ]] || e2e_fail "the job file was left: $(cat -v "$home/TZR.JOB")"
log=$(tr -d '\r' <"$home/TZR.LOG")
[[ $(grep -c ",$A,$E,S " <<<"$log") == 2 ]] || e2e_fail "not two send lines in the log: $log"
[[ $(grep -c ",$E,$A,R$" <<<"$log") == 2 ]] || e2e_fail "not two receive lines in the log: $log"
cmp "$home/OUT/B.TXT" "$home/B.TXT" || e2e_fail "B.TXT did not come back whole"
cmp "$home/OUT/TZRNOTE.TXT" "$home/TZR_DENY.\$\$\$" || e2e_fail "the TZR file was not denied"
[[ ! -e $home/TZRNOTE.TXT && ! -e $home/OLD.TXT ]] || e2e_fail "files that must not be there: $(ls "$home")"
echo "transfer_batch: ok"
