#!/usr/bin/env bash
# Two profiles of one home on line at once, each with its own modem at the
# speed of a radio line, each sending one letter to the echo station: the
# echoes come back to both stations at the same time, packet by packet, from
# one sender. Each run's packets stay in its own message: both letters come
# back whole, and no mailbox file is left.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/modem_env.bash"

two_runs_network pace=1
for i in 1 2; do
  for n in $(seq 30); do printf 'letter %s, line %s of thirty\r\n' "$i" "$n"; done >"$home/OUT/L$i.TXT"
  printf '%s,C:\\OUT\\L%s.TXT\r\n' "$E" "$i" >>"$home/TZR.JOB"
done
two_runs_batch

for i in 1 2; do
  cmp -s "$home/OUT/L$i.TXT" "$home/L$i.TXT" ||
    e2e_fail "the echo of L$i.TXT is not here whole: $(cat "$E2E_TMP"/err.*)"
done
ls "$home"/*.MMR >/dev/null 2>&1 && e2e_fail "a mailbox file was left: $(ls "$home")"
if grep -h "skipped" "$E2E_TMP"/err.*; then e2e_fail "a message was skipped"; fi
echo "transfer_two_runs_echo: ok"
