#!/usr/bin/env bash
# The address book from menu 4, starting from nothing (no TZR.LST): an entry
# added (after a wrong address is refused), edited and deleted, and TZR.LST
# changing with each step as the user sees the list change.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

home="$E2E_TMP/home"
mkdir -p "$home"

# The address book's file, CR LF shown as "|".
book() { tr '\r\n' '|' <"$home/TZR.LST" | sed 's/||/|/g'; }
expect_book() { [[ $(book) == "$1" ]] || e2e_fail "TZR.LST holds '$(book)', not '$1'"; }

e2e_start b 80 25 LANG=C CORVANEL_HOME="$home"
e2e_wait_for b "Your name"
e2e_type b "Anna Berg"
e2e_keys b Enter
e2e_type b "0a0b0c12ab343f"
e2e_keys b Enter
e2e_wait_for b "1  1 Ins"

# Menu 4, Address book: the empty book says so; Enter on it opens the actions.
e2e_keys b M-m
e2e_wait_for b "Address book"
e2e_keys b a
e2e_wait_for b "│$(e2e_msg 160)│"
[[ ! -e $home/TZR.LST ]] || e2e_fail "opening the book created TZR.LST"
e2e_keys b Enter
e2e_wait_for b "New entry"
e2e_keys b Enter
e2e_wait_for b "Name:"
e2e_type b "Erika Muster"
e2e_keys b Enter
e2e_type b "0d0e0f56"
e2e_keys b Enter
e2e_wait_for b "An address is 14 hex digits"
e2e_keys b Enter
e2e_wait_for b "Network address: 0D0E0F56 "
[[ ! -e $home/TZR.LST ]] || e2e_fail "a refused entry was written"
e2e_keys b Enter # the name as it is
e2e_type b "0d0e0f56cd78ef"
e2e_keys b Enter
e2e_wait_for b "Erika Muster        0D0E0F56CD78EF"
expect_book "Erika Muster,0D0E0F56CD78EF|"

# Edit: a new name, the number kept.
e2e_keys b Enter
e2e_wait_for b "Edit entry"
e2e_keys b e
e2e_wait_for b "Name:"
e2e_type b "Erika Meier"
e2e_keys b Enter Enter
e2e_wait_for b "Erika Meier         0D0E0F56CD78EF"
expect_book "Erika Meier,0D0E0F56CD78EF|"

# A second entry is appended to the file and shown in sorted place.
e2e_keys b Enter
e2e_wait_for b "New entry"
e2e_keys b n
e2e_wait_for b "Name:"
e2e_type b "Bernd"
e2e_keys b Enter
e2e_type b "0a0b0c12ab34cd>ab"
e2e_keys b Enter
e2e_wait_for b "Bernd               0A0B0C12AB34CD>AB"
expect_book "Erika Meier,0D0E0F56CD78EF|Bernd,0A0B0C12AB34CD>AB|"
[[ $(e2e_screen b | grep -n "Bernd" | cut -d: -f1) -lt $(e2e_screen b | grep -n "Erika" | cut -d: -f1) ]] ||
  { e2e_dump b; e2e_fail "Bernd is not shown above Erika"; }

# Delete the second entry shown: the question names it, Yes is preselected.
e2e_keys b Down Enter
e2e_wait_for b "Delete entry"
e2e_keys b d
e2e_wait_for b '"Erika Meier" - really delete?'
e2e_keys b Enter
e2e_wait_gone b "Erika Meier"
expect_book "Bernd,0A0B0C12AB34CD>AB|"

# Esc leaves the book and menu 4; the editor takes keys again.
e2e_keys b Escape
e2e_wait_gone b "Bernd"
e2e_wait_gone b "Address book"
e2e_type b "ok"
e2e_wait_for b "ok"
e2e_cpu_idle b
e2e_stop b
