#!/usr/bin/env bash
# Two profiles of one home, each with its own modem, run /B at the same
# moment (as two cron lines of the same minute do). They share the job file,
# the log and the mailbox files of the home: every queued item goes out once,
# by one of them, its echo comes back once, and the job file goes when all
# is sent.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/modem_env.bash"

two_runs_network
items=8
for i in $(seq $items); do
  printf 'letter %s\r\n' "$i" >"$home/OUT/L$i.TXT"
  printf '%s,C:\\OUT\\L%s.TXT\r\n' "$E" "$i" >>"$home/TZR.JOB"
done
two_runs_batch

log=$(tr -d '\r' <"$home/TZR.LOG")
for i in $(seq $items); do
  n=$(grep -ohF "C:\\OUT\\L$i.TXT," "$E2E_TMP"/err.* | wc -l)
  ((n == 1)) || e2e_fail "L$i.TXT went out $n times: $(cat "$E2E_TMP"/err.*)"
  cmp -s "$home/OUT/L$i.TXT" "$home/L$i.TXT" || e2e_fail "the echo of L$i.TXT is not here"
done
(($(grep -c ",S [0-9]*$" <<<"$log") == items)) || e2e_fail "not $items send lines: $log"
(($(grep -c ",R$" <<<"$log") == items)) || e2e_fail "not $items receive lines: $log"
[[ ! -e $home/TZR.JOB ]] || e2e_fail "the job file is left: $(cat -v "$home/TZR.JOB")"
ls "$home"/*.MMR >/dev/null 2>&1 && e2e_fail "a mailbox file was left: $(ls "$home")"
echo "transfer_two_runs: ok"
