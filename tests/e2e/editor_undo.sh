#!/usr/bin/env bash
# No typed text is lost: a letter discarded with Esc in the save offer on
# quitting is in TZR.BAK at the next start (the last one only, in German as
# well); Alt+Backspace brings back a block that Shift+Right marked and F6
# deleted, Shift+Alt+Backspace and F12 delete it again, and undo goes back
# past the Load; the mouse wheel scrolls the text.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/commands_start.bash"

home="$E2E_TMP/home"
mkdir -p "$home"

# First line of the text rows (screen line 2), without the scroll bar.
first_row() { e2e_screen "$1" | sed -n 2p | cut -c1-40 | sed 's/ *$//'; }
wait_first_row() {
  local i
  for i in $(seq 50); do
    [[ $(first_row "$1") == "$2" ]] && return 0
    sleep 0.1
  done
  e2e_dump "$1"
  e2e_fail "first text row is '$(first_row "$1")', not '$2'"
}

cmds_start u "$home"
e2e_type u "Dear Anna,"
e2e_keys u Enter
e2e_type u "the letter."
e2e_wait_for u "the letter."
e2e_keys u M-q
e2e_wait_for u "Save changes as (Esc = discard to TZR.BAK):"
e2e_keys u Escape
[[ $(e2e_wait_exit u) == 0 ]] || e2e_fail "quit did not end with 0"
[[ $(cmds_hex "$home/TZR.BAK") == $(cmds_hexof 'Dear Anna,\r\nthe letter.\r\n') ]] ||
  e2e_fail "TZR.BAK holds $(cmds_hex "$home/TZR.BAK")"

# The next start: the letter loads from C:\TZR.BAK.
e2e_start v 80 25 LANG=C CORVANEL_HOME="$home"
e2e_wait_for v "1  1 Ins"
e2e_keys v F2
e2e_wait_for v 'Load text: C:\*.TXT'
e2e_type v 'C:\TZR.BAK'
e2e_keys v Enter
wait_first_row v "Dear Anna,"
e2e_wait_for v "the letter."

# "Dear " marked with Shift+Right and deleted with F6; undo and redo.
e2e_keys v C-Home S-Right S-Right S-Right S-Right S-Right F6
wait_first_row v "Anna,"
e2e_keys v M-BSpace
wait_first_row v "Dear Anna,"
e2e_type v $'\e[127;4u' # Shift+Alt+Backspace from a terminal that reports modifiers
wait_first_row v "Anna,"
e2e_keys v M-BSpace
wait_first_row v "Dear Anna,"
e2e_keys v F12
wait_first_row v "Anna,"
# One more undo takes back the Load (the empty text, no name); F12 loads again.
e2e_keys v M-BSpace M-BSpace
wait_first_row v ""
e2e_wait_for v "═════corvanel══════"
e2e_keys v F12
wait_first_row v "Dear Anna,"
e2e_wait_for v "C:\TZR.BAK"

# A long text: the wheel scrolls it by three lines a turn.
seq -f 'line %g' 1 100 | sed 's/$/\r/' >"$home/LONG.TXT"
e2e_keys v F2
e2e_wait_for v 'Load text: C:\*.BAK' # the extension typed last
e2e_type v 'C:\LONG.TXT'
e2e_keys v Enter # no save offer: the letter is as it was loaded
wait_first_row v "line 1"
e2e_type v $'\e[<65;10;5M\e[<65;10;5M'
wait_first_row v "line 7"
e2e_type v $'\e[<64;10;5M'
wait_first_row v "line 4"
e2e_cpu_idle v
e2e_keys v M-q
[[ $(e2e_wait_exit v) == 0 ]] || e2e_fail "the second quit did not end with 0"

# In German the save offer names TZR.BAK too; the newest discarded text replaces it.
e2e_start d 80 25 LANG=de_DE.UTF-8 LC_ALL= CORVANEL_HOME="$home"
e2e_wait_for d "1  1 Ins"
e2e_type d "Grüße"
e2e_wait_for d "Grüße"
e2e_keys d M-e
e2e_wait_for d "Speichern als (Esc = verwerfen in TZR.BAK):"
e2e_keys d Escape
[[ $(e2e_wait_exit d) == 0 ]] || e2e_fail "the German quit did not end with 0"
[[ $(cmds_hex "$home/TZR.BAK") == $(cmds_hexof 'Gr\xfc\xdfe\r\n') ]] ||
  e2e_fail "TZR.BAK holds $(cmds_hex "$home/TZR.BAK")"
echo "editor_undo: all checks passed"
