#!/usr/bin/env bash
# A letter pasted as the terminal passes it on, with LF, CR LF and lone CR
# line ends and a NUL byte: every line end is one Enter (a LF is no click on
# the menu bar's quit entry), the NUL is dropped, the program goes on and the
# saved file holds the letter; undo takes the paste back to the empty text
# and F12 makes it again.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/commands_start.bash"

home="$E2E_TMP/home"
mkdir -p "$home"
cmds_start p "$home"
e2e_wait_for p "1  1 Ins"

# The bytes unchanged (paste-buffer -r): tmux would turn each LF into a CR.
printf "Liebe Anna,\nwie geht's?\r\nGru\xc3\x9f\rJ\xc3\xb6rg\0!\n" >"$E2E_TMP/letter.txt"
e2e_tmux load-buffer "$E2E_TMP/letter.txt"
e2e_tmux paste-buffer -r -t p
e2e_wait_for p "Jörg!"
e2e_wait_for p "5  1 Ins"
rows=$(e2e_screen p | sed -n 2,6p | cut -c1-20 | sed 's/ *$//' | tr '\n' '|')
[[ $rows == "Liebe Anna,|wie geht's?|Gruß|Jörg!||" ]] || { e2e_dump p; e2e_fail "the text rows are '$rows'"; }
[[ -z $(e2e_status p) ]] || e2e_fail "the program ended during the paste"

# Undo goes back to the empty text, F12 brings the letter back.
for _ in $(seq 12); do e2e_keys p M-BSpace; done
e2e_wait_gone p "Liebe Anna,"
e2e_wait_for p "1  1 Ins"
for _ in $(seq 12); do e2e_keys p F12; done
e2e_wait_for p "Jörg!"
e2e_wait_for p "5  1 Ins"

e2e_keys p M-f
e2e_wait_for p "Save text"
e2e_keys p s
e2e_wait_for p "Save as:"
e2e_type p 'C:\PASTE.TXT'
e2e_keys p Enter
e2e_wait_gone p "Save as:"
want=$(cmds_hexof "Liebe Anna,\r\nwie geht's?\r\nGru\xdf\r\nJ\xf6rg!\r\n\r\n")
[[ $(cmds_hex "$home/PASTE.TXT") == "$want" ]] || e2e_fail "PASTE.TXT holds $(cmds_hex "$home/PASTE.TXT")"
e2e_keys p M-q
[[ $(e2e_wait_exit p) == 0 ]] || e2e_fail "quit did not end with 0"
echo "editor_paste: all checks passed"
