#!/usr/bin/env bash
# Collect mail without a modem port, on the first run: the program's own files
# (its texts and help, settings, job file) and a letter saved and queued here
# are no new mail; a file that arrives afterwards is listed alone, and after
# quitting the next start finds nothing new.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/commands_start.bash"

home="$E2E_TMP/home"
mkdir -p "$home"
no_mail=$(e2e_msg 48)

collect() {
  e2e_keys "$1" M-m
  e2e_wait_for "$1" "Collect mail"
  e2e_keys "$1" c
}

cmds_start c "$home"
e2e_type c "Dear Erika, see you."
e2e_keys c M-f
e2e_wait_for c "Save text"
e2e_keys c s
e2e_wait_for c "$(e2e_msg 18)"
e2e_type c 'C:\LETTER.TXT'
e2e_keys c Enter
e2e_wait_gone c "$(e2e_msg 18)"
e2e_keys c F9
e2e_wait_for c "$(e2e_msg 39)"
e2e_type c 'C:\LETTER.TXT'
e2e_keys c Enter
e2e_wait_for c "$(e2e_msg 41)"
e2e_keys c Enter
e2e_wait_for c "$(e2e_msg 58)"
e2e_type c "0d0e0f56cd78ef"
e2e_keys c Enter
e2e_wait_gone c "$(e2e_msg 58)"
[[ -s $home/TZR.JOB ]] || e2e_fail "the letter was not queued"

# Help writes its own file meanwhile; nothing of this is mail.
e2e_keys c F1
e2e_wait_for c "Help"
e2e_keys c Escape
e2e_wait_gone c "Help"
collect c
e2e_wait_for c "$no_mail"
[[ $(e2e_screen c) != *"New files"* ]] || { e2e_dump c; e2e_fail "own files listed as new"; }
e2e_keys c Enter
e2e_wait_gone c "$no_mail"

# A file arrives: it alone is new.
printf 'news from the gateway\r\n' >"$home/NEWS.TXT"
collect c
e2e_wait_for c "NEWS.TXT"
screen=$(e2e_screen c | tail -n +2) # line 1 shows the text's own name
for name in TZR-E.MSG TZR-D.HLP TZR.CFG TZR.JOB LETTER.TXT TZR2.TMP; do
  [[ $screen != *"$name"* ]] || { e2e_dump c; e2e_fail "$name is listed as new"; }
done
e2e_keys c Escape
e2e_wait_gone c "NEWS.TXT"
e2e_keys c M-q
[[ $(e2e_wait_exit c) == 0 ]] || e2e_fail "quit did not end with 0"

# The next start: the news was seen, the program's files of the last run are
# still its own.
e2e_start c2 80 25 LANG=C CORVANEL_HOME="$home"
e2e_wait_for c2 "1  1 Ins"
collect c2
e2e_wait_for c2 "$no_mail"
e2e_keys c2 Enter
e2e_wait_gone c2 "$no_mail"
e2e_keys c2 M-q
[[ $(e2e_wait_exit c2) == 0 ]] || e2e_fail "the second quit did not end with 0"
echo "transfer_collect: ok"
