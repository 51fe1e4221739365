#!/usr/bin/env bash
# The demo of `make run` on a folder of its own: the start-up transfer run
# shows each step and ends with its notice, the letter that says what to try
# is open, the echo station is in the address book, and quitting ends the
# simulator too; the German letter shows its umlauts.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
: "${CORVANEL_SRC:=$(cd "$(dirname "$0")/../.." && pwd)}"

# Starts the demo as session NAME in its own folder under the locale.
start_demo() {
  local name=$1 locale=$2
  demo="$E2E_TMP/$name"
  echo "$demo/home" >"$E2E_TMP/home-of-$name"
  e2e_tmux new-session -d -s "$name" -x 80 -y 25 \
    "env LANG=$locale bash $(printf %q "$CORVANEL_SRC/tools/demo.sh") $(printf %q "$CORVANEL_BUILD") $(printf %q "$demo"); echo \$? >$(printf %q "$E2E_TMP/status-$name")"
}

start_demo demo C

e2e_wait_for demo "Please wait" 10
e2e_wait_for demo "Waiting for the radio carrier" 15
e2e_wait_for demo "Listening for packets" 15
e2e_wait_for demo "Transfer ended - items sent: 0, messages received: 0" 15
e2e_wait_for demo "Things to try:"
[[ $(e2e_screen demo | head -1) == *"WELCOME.TXT"* ]] || { e2e_dump demo; e2e_fail "the letter is not the open text"; }
[[ $(tr -d '\r' <"$demo/home/TZR.LST") == "Echo station,0D0E0F56CD78EF" ]] ||
  e2e_fail "address book: $(cat -v "$demo/home/TZR.LST")"
e2e_wait_gone demo "Transfer ended" 5

e2e_keys demo M-q
[[ $(e2e_wait_exit demo 10) == 0 ]] || e2e_fail "the demo did not end with 0"
grep -q "simulator stopped" "$demo/netsim.log" || e2e_fail "the simulator did not stop"

# The German letter shows its umlauts as they are, with the default settings.
start_demo demode de_DE.UTF-8
e2e_wait_for demode "Übertragung beendet - Dateien gesendet: 0" 40
e2e_wait_gone demode "Übertragung beendet" 5
for text in "läuft ein simuliertes Funknetz" "zurückschickt" "prüfte das" "schließt es"; do
  e2e_screen demode | grep -qF "$text" || { e2e_dump demode; e2e_fail "the German letter lacks: $text"; }
done
e2e_keys demode M-e
[[ $(e2e_wait_exit demode 10) == 0 ]] || e2e_fail "the German demo did not end with 0"
echo "demo_start: ok"
