#!/usr/bin/env bash
# /B with no terminal at all (setsid, standard input from /dev/null, output to
# files), as cron or a service runs it: the items go out, one time-stamped line
# on standard error says what each step did, and the exit status tells how the
# run went: 0 for a good run, 1 when the modem check fails, 2 when the link
# breaks while items are still queued.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/modem_env.bash"

# Runs corvanel /B on HOME with COM1 at URL, away from any terminal; sets
# status and err (what it wrote on standard error).
batch() {
  local home=$1 url=$2
  status=0
  CORVANEL_HOME="$home" CORVANEL_COM1="$url" LANG=C setsid -w "$CORVANEL_BIN" /B \
    </dev/null >"$E2E_TMP/out" 2>"$E2E_TMP/err" || status=$?
  err=$(<"$E2E_TMP/err")
  [[ ! -s $E2E_TMP/out ]] || e2e_fail "something went to standard output: $(cat -v "$E2E_TMP/out")"
  local line
  while IFS= read -r line; do
    [[ $line =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}\ [0-9]{2}:[0-9]{2}:[0-9]{2}\ . ]] ||
      e2e_fail "a line without its time stamp: $line"
  done <<<"$err"
}

has_line() { grep -qF -- "$1" <<<"$err" || e2e_fail "no line '$1' in: $err"; }

# A good run: the item goes out, its echo comes back and is written out.
echo_network
printf 'first letter\r\n' >"$home/OUT/B.TXT"
printf '%s,C:\\OUT\\B.TXT\r\n' "$E" >"$home/TZR.JOB"
batch "$home" "$NETSIM_URL_0A0B0C12AB34CD"
((status == 0)) || e2e_fail "a good run ended with $status: $err"
bytes=$(tr -d '\r' <"$home/TZR.LOG" | sed -n "s/.*,$A,$E,S //p")
[[ -n $bytes ]] || e2e_fail "no send line in the log"
has_line " $(e2e_msg 135)$E: C:\\OUT\\B.TXT, $bytes$(e2e_msg 141)"
has_line " $(e2e_msg 136)$E: C:\\B.TXT, 14$(e2e_msg 141)"
cmp "$home/OUT/B.TXT" "$home/B.TXT" || e2e_fail "B.TXT did not come back whole"

# The modem check fails (the modem is another station's): status 1, the
# queue stays.
other="$E2E_TMP/other"
modem_home "$other" "Otto Normal" 0A0B0C99999999
mkdir -p "$other/OUT"
printf 'stays\r\n' >"$other/OUT/C.TXT"
printf '%s,C:\\OUT\\C.TXT\r\n' "$E" >"$other/TZR.JOB"
batch "$other" "$NETSIM_URL_0A0B0C12AB34CD"
((status == 1)) || e2e_fail "a failed modem check ended with $status: $err"
has_line "$(e2e_msg 3)"
[[ $(tr -d '\r\n' <"$other/TZR.JOB") == "$E,C:\\OUT\\C.TXT" ]] || e2e_fail "the queue changed"

# The link breaks in the middle of an item: status 2, the item stays queued.
netsim_start --modem "$A,port=0,configured=1,drop-carrier-after=1000" --echo "$E"
head -c 3000 /dev/zero | tr '\0' 'x' >"$home/OUT/BIG.TXT"
printf '%s,C:\\OUT\\BIG.TXT\r\n' "$E" >"$home/TZR.JOB"
batch "$home" "$NETSIM_URL_0A0B0C12AB34CD"
((status == 2)) || e2e_fail "a lost link ended with $status: $err"
has_line "$(e2e_msg 60)"
[[ $(tr -d '\r\n' <"$home/TZR.JOB") == "$E,C:\\OUT\\BIG.TXT" ]] || e2e_fail "the item is not queued any more"
echo "unattended_batch: ok"
