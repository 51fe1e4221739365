#!/usr/bin/env bash
# A terminal of 80 x 24: the first-start form, the editor with 23 text rows,
# a menu, the help window and the address book fit; the line count chosen in
# the settings (30) is kept for a larger terminal and taken there on a resize;
# back at 24 rows the editor has 24 lines again, and a terminal between the
# two asks to be enlarged.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

home="$E2E_TMP/home"
mkdir -p "$home"
for i in $(seq 30); do printf 'Person %02d,0A0B0C12AB34%02d\r\n' "$i" "$i"; done >"$home/TZR.LST"

lines() { e2e_screen "$1" | wc -l; }
line() { e2e_screen "$1" | sed -n "$2p"; }
wait_line() { # NAME LINE TEXT: TEXT somewhere on that screen line
  local i
  for i in $(seq 50); do
    [[ $(line "$1" "$2") == *"$3"* ]] && return 0
    sleep 0.1
  done
  e2e_dump "$1"
  e2e_fail "line $2 lacks '$3'"
}

e2e_start s 80 24 LANG=C CORVANEL_HOME="$home"
e2e_wait_for s "Your name"
e2e_type s "Anna Berg"
e2e_keys s Enter
e2e_type s "0a0b0c12ab343f"
e2e_keys s Enter
e2e_wait_gone s "Your name"
e2e_wait_for s "1  1 Ins"
[[ $(lines s) == 24 ]] || e2e_fail "the screen has $(lines s) lines"
wait_line s 24 "▼" # the scroll bar's last row is the 24th line
e2e_type s "A letter on a small terminal."
e2e_wait_for s "A letter on a small terminal."

# A menu, the help window (a long section) and the address book list.
e2e_keys s M-m
e2e_wait_for s "Send files"
e2e_keys s Escape
e2e_wait_gone s "Send files"
e2e_keys s F1
e2e_wait_for s " Help "
wait_line s 23 "╘" # the help window's bottom frame just above the last line
e2e_keys s Escape
e2e_wait_gone s " Help "
e2e_keys s M-m
e2e_wait_for s "Address book"
e2e_keys s a
e2e_wait_for s "Person 01"
wait_line s 23 "╘"
e2e_keys s End
e2e_wait_for s "Person 30"
e2e_keys s Escape Escape
e2e_wait_gone s "Person 30"
e2e_wait_for s "A letter on a small terminal."

# 30 lines in the settings: taken, but this terminal keeps its 24.
e2e_keys s M-s
e2e_wait_for s "Screen lines"
e2e_keys s s
e2e_wait_for s "30 lines"
e2e_keys s 3
e2e_wait_gone s "Screen lines"
wait_line s 24 "▼"
e2e_keys s M-s
e2e_wait_for s "Screen lines"
[[ $(e2e_screen s | grep "Screen lines") == *"Screen lines"*" 30"* ]] ||
  { e2e_dump s; e2e_fail "the setting does not show 30 lines"; }
e2e_keys s Escape
e2e_wait_gone s "Screen lines"

e2e_resize s 80 30
wait_line s 30 "▼"
[[ $(lines s) == 30 ]] || e2e_fail "the screen has $(lines s) lines after the resize to 30"
e2e_wait_for s "A letter on a small terminal."
e2e_resize s 80 24
wait_line s 24 "▼"
e2e_wait_for s "A letter on a small terminal."
e2e_resize s 80 27
e2e_wait_for s "Please enlarge the window to 80 x 30"
e2e_resize s 80 24
wait_line s 24 "▼"
e2e_cpu_idle s

e2e_keys s M-q
e2e_wait_for s "Save changes as"
e2e_keys s Escape
[[ $(e2e_wait_exit s) == 0 ]] || e2e_fail "quit did not end with 0"
# The record keeps the 30 lines: byte 76 is the text rows.
[[ $(od -An -tu1 -j76 -N1 "$home/TZR.CFG" | tr -d ' ') == 29 ]] || e2e_fail "TZR.CFG lost the line count"
echo "screen24: all checks passed"
