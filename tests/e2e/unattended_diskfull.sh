#!/usr/bin/env bash
# A full disk during an unattended run: a mailbox file waits to be written
# out and an item to be sent, on a home that has no room left. The run says
# "Disk full" on standard error and ends with 3; the mailbox keeps its message
# and the item stays queued. Once there is room again, the next run delivers
# both. The home is a small tmpfs in a private mount namespace, so the test
# needs root (or the right to make one); it is skipped otherwise.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/modem_env.bash"

if ! unshare -m --propagation private true 2>/dev/null; then
  echo "unattended_diskfull: skipped (no private mount namespace here)"
  exit 77
fi

echo_network
home="$E2E_TMP/small"
mkdir -p "$home"
# A complete record from E: the length, the header line, the content.
body=$'news of the day\r\n'
head=$'0D0E0F56CD78EF,0A0B0C12AB34CD,01.02.24,12:00,\\NEWS.TXT\r'
python3 - "$E2E_TMP/E_MAILBOX" "$head$body" <<'PY'
import struct, sys
data = sys.argv[2].encode()
open(sys.argv[1], "wb").write(struct.pack("<i", len(data)) + data)
PY

# The runs happen inside the namespace; what they leave is copied out.
cat >"$E2E_TMP/inside.sh" <<'INSIDE'
set -euo pipefail
home=$1 src=$2 out=$3
mount -t tmpfs -o size=256k,mode=0755 tmpfs "$home"
cp -r "$src/." "$home/"
run() {
  local status=0
  CORVANEL_HOME="$home" CORVANEL_COM1="$URL" LANG=C setsid -w "$BIN" /B </dev/null \
    >/dev/null 2>"$out/err-$1" || status=$?
  echo "$status" >"$out/status-$1"
  mkdir -p "$out/after-$1"
  cp -r "$home/." "$out/after-$1/"
}
dd if=/dev/zero of="$home/FILL" bs=4k 2>/dev/null || true
run full
rm "$home/FILL"
run room
INSIDE

src="$E2E_TMP/src"
modem_home "$src" "Erika Muster" "$A"
mkdir -p "$src/OUT"
cp "$E2E_TMP/E_MAILBOX" "$src/56CD78EF.MMR"
printf 'to be sent\r\n' >"$src/OUT/B.TXT"
printf '%s,C:\\OUT\\B.TXT\r\n' "$E" >"$src/TZR.JOB"
printf 'x\r\n' >"$src/TZR.LOG"
out="$E2E_TMP/out"
mkdir -p "$out"
URL=$NETSIM_URL_0A0B0C12AB34CD BIN=$CORVANEL_BIN \
  unshare -m --propagation private bash "$E2E_TMP/inside.sh" "$home" "$src" "$out"

full="$out/after-full"
[[ $(<"$out/status-full") == 3 ]] || e2e_fail "a full disk ended with $(<"$out/status-full")"
grep -qF " $(e2e_msg 82)" "$out/err-full" || e2e_fail "no 'disk full' line in: $(cat "$out/err-full")"
cmp "$E2E_TMP/E_MAILBOX" "$full/56CD78EF.MMR" || e2e_fail "the mailbox file changed"
[[ $(tr -d '\r\n' <"$full/TZR.JOB") == "$E,C:\\OUT\\B.TXT" ]] || e2e_fail "the item left the queue"

room="$out/after-room"
[[ $(<"$out/status-room") == 0 ]] || e2e_fail "the run with room ended with $(<"$out/status-room")"
printf '%s' "$body" >"$E2E_TMP/NEWS.TXT"
cmp "$E2E_TMP/NEWS.TXT" "$room/NEWS.TXT" || e2e_fail "NEWS.TXT was not written out"
[[ ! -e $room/56CD78EF.MMR ]] || e2e_fail "the finished mailbox file is still there"
cmp "$src/OUT/B.TXT" "$room/B.TXT" || e2e_fail "B.TXT was not sent and echoed"
echo "unattended_diskfull: ok"
