#!/usr/bin/env bash
# Two profiles of one home on line at once, each with its own modem at the
# speed of a radio line, each sending one letter to the echo station: the
# echoes come back to both stations at the same time, packet by packet, from
# one sender. Each run's packets stay in its own message: both letters come
# back whole, and no mailbox file is left.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/modem_env.bash"

A=0A0B0C12AB34CD
B=0A0B0C56CD78EF
E=0D0E0F99AA88BB
netsim_start --modem "$A,port=0,configured=1,pace=1" --modem "$B,port=0,configured=1,pace=1" \
  --echo "$E"
home="$E2E_TMP/home"
modem_home "$home" "Erika Muster" "$A"
mkdir -p "$home/OUT"
modem_home "$home/P1" "Erika Muster" "$A>P1"
modem_home "$home/P2" "Otto Normal" "$B>P2"
: >"$home/TZR.JOB"
for i in 1 2; do
  for n in $(seq 30); do printf 'letter %s, line %s of thirty\r\n' "$i" "$n"; done >"$home/OUT/L$i.TXT"
  printf '%s,C:\\OUT\\L%s.TXT\r\n' "$E" "$i" >>"$home/TZR.JOB"
done

run() {
  CORVANEL_HOME="$home" TZR=$1 CORVANEL_COM1="$2" LANG=C setsid -w "$CORVANEL_BIN" /B \
    </dev/null >"$E2E_TMP/out.$1" 2>"$E2E_TMP/err.$1"
}
run P1 "$NETSIM_URL_0A0B0C12AB34CD" &
first=$!
run P2 "$NETSIM_URL_0A0B0C56CD78EF" &
second=$!
status=0
wait $first || status=$?
wait $second || status=$?
((status == 0)) || e2e_fail "a run ended with $status: $(cat "$E2E_TMP"/err.*)"

for i in 1 2; do
  cmp -s "$home/OUT/L$i.TXT" "$home/L$i.TXT" ||
    e2e_fail "the echo of L$i.TXT is not here whole: $(cat "$E2E_TMP"/err.*)"
done
ls "$home"/*.MMR >/dev/null 2>&1 && e2e_fail "a mailbox file was left: $(ls "$home")"
if grep -h "skipped" "$E2E_TMP"/err.*; then e2e_fail "a message was skipped"; fi
echo "transfer_two_runs_echo: ok"
