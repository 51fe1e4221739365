#!/usr/bin/env bash
# Start-up in a real terminal: the title notice and the menu bar in both
# languages, the first-start identity form (asked again after a wrong entry,
# Esc ends), the record written at quit, and
# the stops (long TZR, damaged record, missing message file, batch error box).
set -euo pipefail
source "$(dirname "$0")/lib.sh"

# English: the title notice, then the bar of TZR-E.MSG on line 1 and the form.
e2e_start en 80 25 LANG=C
e2e_wait_for en "Corvanel 1.10" 5
e2e_wait_for en "Quit File Edit Block" 5
[[ $(e2e_screen en | head -1) == " Quit File Edit Block"* ]] || e2e_fail "bar not on line 1"
e2e_wait_for en "Your name"
e2e_cpu_idle en
# A two-character name is refused with message 12, and the form comes again
# with what was typed; Esc in it ends the program.
e2e_type en "Al"
e2e_keys en Enter
e2e_type en "0A0B0C12AB34CD"
e2e_keys en Enter
e2e_wait_for en "Needed: a name of 3 to 20 characters"
e2e_keys en Enter
e2e_wait_for en "Your name (3 to 20 characters):       Al"
e2e_wait_for en "Your network address (14 hex digits): 0A0B0C12AB34CD"
e2e_keys en Escape
e2e_wait_for en "Needed: a name of 3 to 20 characters"
e2e_keys en Enter
status=$(e2e_wait_exit en)
[[ $status == 0 ]] || e2e_fail "exit status not 0: $status"
[[ ! -e "$(e2e_home en)/TZR.CFG" ]] || e2e_fail "a refused identity was stored"

# A wrong address is asked for again; the valid pair is accepted and written
# at quit (Alt+Q); the next start asks nothing.
home="$E2E_TMP/home-valid"
mkdir -p "$home"
e2e_start ok 80 25 LANG=C CORVANEL_HOME="$home"
e2e_wait_for ok "Your name"
e2e_type ok "Anna Berg"
e2e_keys ok Enter
e2e_type ok "0a0b0c12"
e2e_keys ok Enter
e2e_wait_for ok "Needed: a name of 3 to 20 characters"
e2e_keys ok Enter
e2e_wait_for ok "Your network address (14 hex digits): 0A0B0C12 "
e2e_keys ok Enter # the name as it is
e2e_type ok "0a0b0c12ab34cd"
e2e_keys ok Enter
sleep 0.3
e2e_keys ok M-q
[[ $(e2e_wait_exit ok) == 0 ]] || e2e_fail "quit did not end with 0"
cfg=$(od -An -c -j 78 -N 40 "$home/TZR.CFG" | tr -d ' \n')
[[ $cfg == *AnnaBerg*0A0B0C12AB34CD* ]] || e2e_fail "TZR.CFG lacks the identity: $cfg"
e2e_start again 80 25 LANG=C CORVANEL_HOME="$home"
e2e_wait_for again "Quit File Edit"
sleep 1.5
! e2e_screen again | grep -q "Your name" || e2e_fail "the second start asked again"
e2e_cpu_idle again
e2e_stop again

# German: the bar of TZR-D.MSG, umlauts intact.
e2e_start de 80 25 LANG=de_DE.UTF-8
e2e_wait_for de "Ende Datei Text Block"
e2e_type de "Al"
e2e_keys de Enter Enter
e2e_wait_for de "Nötig sind ein Name"
e2e_stop de

# A damaged record stops the program with the file name and message 62.
cp "$home/TZR.CFG" "$E2E_TMP/good.cfg"
printf 'garbage' >"$home/TZR.CFG"
e2e_start bad 80 25 LANG=C CORVANEL_HOME="$home"
e2e_wait_for bad "TZR.CFG: damaged"
e2e_keys bad Enter
[[ $(e2e_wait_exit bad) == 0 ]] || e2e_fail "damaged record: exit status"

# TZR of five characters: its own stop text in an error box (not the wait
# notice), then a cleared screen.
e2e_start tzr 80 25 LANG=C TZR=FIVEC
e2e_wait_for tzr "The profile name in TZR must have 1 to 4 characters"
[[ $(e2e_screen tzr) != *"Please wait"* ]] || { e2e_dump tzr; e2e_fail "the stop reads as a wait"; }
e2e_keys tzr Enter
e2e_wait_exit tzr >/dev/null
[[ -z $(e2e_screen tzr | grep -v '^Pane is dead' | tr -d ' \n') ]] || { e2e_dump tzr; e2e_fail "screen not cleared"; }

# Without a message file: the fixed text.
mkdir -p "$E2E_TMP/empty"
e2e_start nomsg 80 25 LANG=C CORVANEL_RESOURCES="$E2E_TMP/empty"
e2e_wait_for nomsg "Message file missing (TZR-?.MSG)"
e2e_keys nomsg Enter
e2e_wait_exit nomsg >/dev/null

# Batch mode: the error box for a directory named as the text closes by
# itself after 2 s, and the run ends with the status of a file error.
home2="$E2E_TMP/home-batch"
mkdir -p "$home2"
cp "$E2E_TMP/good.cfg" "$home2/TZR.CFG"
e2e_start batch 80 25 LANG=C CORVANEL_HOME="$home2" -- "$home2" /B
e2e_wait_for batch "is not a file" 5
start=$(e2e_now)
[[ $(e2e_wait_exit batch 6) == 3 ]] || e2e_fail "batch: exit status"
elapsed=$((($(e2e_now) - start) / 100000))
((elapsed >= 15)) || e2e_fail "batch error box closed after only ${elapsed}/10 s"

# Started without a terminal and without /B or /O (a cron line that forgot
# the option): it says why and ends with the status of a refused start-up,
# not with 1, which means a failed modem check.
status=0
CORVANEL_HOME="$home2" LANG=C setsid -w "$CORVANEL_BIN" </dev/null >"$E2E_TMP/noterm.out" \
  2>"$E2E_TMP/noterm.err" || status=$?
((status == 4)) || e2e_fail "a start without a terminal ended with $status"
grep -q "needs a terminal" "$E2E_TMP/noterm.err" || e2e_fail "no reason given: $(cat "$E2E_TMP/noterm.err")"
echo "startup: ok"
