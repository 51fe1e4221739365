#!/usr/bin/env bash
# A profile of four letters (TZR=abcd) sends from its address with the
# sub-address to the echo station; what comes back for >ABCD is written into
# the profile's directory, and mail for a sub-address that names no profile
# here (>WXYZ) into the home, neither one skipped as invalid. The log has the
# addresses with their sub-addresses.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/modem_env.bash"

echo_network
mkdir -p "$home/ABCD"
mv "$home/TZR.CFG" "$home/ABCD/TZR.CFG"
modem_home "$home/ABCD" "Erika Muster" "$A>ABCD"
printf 'For the profile\r\n' >"$home/OUT/LETTER.TXT"
printf 'For nobody here\r\n' >"$home/OUT/NOTE.TXT"

e2e_start s 80 25 LANG=C CORVANEL_HOME="$home" TZR=abcd CORVANEL_COM1="$NETSIM_URL_0A0B0C12AB34CD"
e2e_wait_for s "1  1 Ins" 30

# Sends one file to the echo station with the sub-address given and waits for
# the list of the files that came back.
send_back() {
  e2e_keys s F9
  e2e_wait_for s "Send file:"
  e2e_type s "C:\\OUT\\$1"
  e2e_keys s Enter
  e2e_wait_for s "Send another file as well?"
  e2e_keys s Enter
  e2e_wait_for s "Network address:"
  e2e_type s "$E>$2"
  e2e_keys s Enter
  e2e_wait_for s "Transfer ended - items sent: 1, messages received: 1" 40
  e2e_wait_for s "From:  $E" 10
  e2e_keys s Enter
  e2e_wait_for s "New files - Enter loads one:" 20
  e2e_wait_for s "$3"
  e2e_keys s Escape
  e2e_wait_gone s "New files - Enter loads one:"
}

send_back LETTER.TXT ABCD 'C:\ABCD\LETTER.TXT'
cmp "$home/OUT/LETTER.TXT" "$home/ABCD/LETTER.TXT" || e2e_fail "the mail for >ABCD is not in the profile"
send_back NOTE.TXT WXYZ 'C:\NOTE.TXT'
cmp "$home/OUT/NOTE.TXT" "$home/NOTE.TXT" || e2e_fail "the mail for >WXYZ is not in the home"
[[ ! -e $home/ABCD/NOTE.TXT && ! -e $home/LETTER.TXT ]] || e2e_fail "mail in the wrong place: $(find "$home")"
ls "$home"/*.MMR >/dev/null 2>&1 && e2e_fail "a mailbox file was left: $(ls "$home")"

log=$(tr -d '\r' <"$home/TZR.LOG")
grep -Eq "^[0-9.]{8},[0-9:]{8},$A>ABCD,$E>ABCD,S [0-9]+$" <<<"$log" || e2e_fail "no send line for >ABCD: $log"
grep -Eq "^[0-9.]{8},[0-9:]{8},$A>ABCD,$E>WXYZ,S [0-9]+$" <<<"$log" || e2e_fail "no send line for >WXYZ: $log"
(($(grep -c ",$E,$A,R$" <<<"$log") == 2)) || e2e_fail "not two receive lines: $log"

e2e_keys s M-q
[[ $(e2e_wait_exit s) == 0 ]] || e2e_fail "quit did not end with 0"
echo "transfer_profile: ok"
