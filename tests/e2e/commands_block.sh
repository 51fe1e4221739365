#!/usr/bin/env bash
# A block marked with F5 at both ends, copied with F7 to the end of the text,
# written to TEMP.TXT from the block menu, then moved with F8; the help window
# of the special-character table and a character taken from it.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/commands_start.bash"

home="$E2E_TMP/home"
mkdir -p "$home"
printf 'alpha beta\r\ngamma delta\r\nepsilon\r\n' >"$home/NOTE.TXT"
cmds_start b "$home" note.txt
e2e_wait_for b "epsilon"

# Mark from the start of the text to line 2 column 6, copy to the end.
e2e_keys b F5 Down Right Right Right Right Right F5
e2e_keys b C-End F7
e2e_wait_for b "epsilon                                                                        "
screen=$(e2e_screen b)
[[ $(sed -n 4,6p <<<"$screen" | cut -c1-20) == $'epsilon             \nalpha beta          \ngamma               ' ]] ||
  { e2e_dump b; e2e_fail "the copy is not at the end"; }

# The marks stay after a copy: write the block (menu 3, W) to TEMP.TXT.
e2e_keys b M-b
e2e_wait_for b "Write to file"
e2e_keys b w
e2e_wait_for b "Write block to: C:\\TEMP.TXT"
e2e_keys b Enter
for _ in $(seq 50); do [[ -s $home/TEMP.TXT ]] && break; sleep 0.1; done
[[ $(cmds_hex "$home/TEMP.TXT") == $(cmds_hexof 'alpha beta\r\ngamma\r\n') ]] ||
  e2e_fail "TEMP.TXT holds $(cmds_hex "$home/TEMP.TXT")"

# Writing removed the marks: F8 now asks for a block.
e2e_keys b F8
e2e_wait_for b "No complete block marked"
e2e_keys b Enter
e2e_wait_gone b "No complete block marked"

# Mark " delta" on line 2 and move it behind "epsilon".
e2e_keys b C-Home Down End F5 Left Left Left Left Left Left F5
e2e_keys b Down End F8
e2e_wait_for b "epsilon delta"
[[ $(e2e_screen b | sed -n 3p | cut -c1-12) == "gamma       " ]] || { e2e_dump b; e2e_fail "delta not moved"; }

# F4 at the end of the line: the table's help, then the section sign typed from it.
e2e_keys b End F4
e2e_wait_for b "│¶ § "
e2e_keys b F1
e2e_wait_for b " Help "
e2e_keys b Escape
e2e_wait_gone b " Help "
e2e_keys b Right Enter
e2e_wait_for b "epsilon delta§"

e2e_keys b M-q
e2e_wait_for b "Save changes as"
e2e_keys b Escape
[[ $(e2e_wait_exit b) == 0 ]] || e2e_fail "quit did not end with 0"
