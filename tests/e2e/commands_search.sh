#!/usr/bin/env bash
# Search, search again, replace everywhere and go to a line in a loaded letter.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/commands_start.bash"

home="$E2E_TMP/home"
mkdir -p "$home"
printf 'Dear Anna,\r\nthe world is big.\r\nHello world again.\r\n' >"$home/LETTER.TXT"
cmds_start s "$home" letter.txt
e2e_wait_for s "Hello world again."

# Find "world" (menu 2, F): the cursor on line 2, column 5 of the bar.
e2e_keys s M-e
e2e_wait_for s "Find text"
e2e_keys s f
e2e_wait_for s "Search for:"
e2e_type s "world"
e2e_keys s Enter
e2e_wait_for s "   2  5 Ins"
# Search again (F3) finds the next one; after the last one: not found.
e2e_keys s F3
e2e_wait_for s "   3  7 Ins"
e2e_keys s F3
e2e_wait_for s "Text not found"
e2e_keys s Enter
e2e_wait_gone s "Text not found"
e2e_wait_for s "   3  7 Ins"

# Replace everywhere, with the counter in the notice.
e2e_keys s M-e
e2e_wait_for s "Replace all"
e2e_keys s r
e2e_wait_for s "Replace with:"
e2e_keys s Enter
e2e_type s "earth"
e2e_keys s Enter
e2e_wait_for s "Changed   2 times"
e2e_wait_for s "the earth is big."
e2e_wait_for s "Hello earth again."
e2e_wait_gone s "Changed"

# Go to line 1.
e2e_keys s M-e
e2e_wait_for s "Go to line"
e2e_keys s g
e2e_wait_for s "Go to line: 3"
e2e_type s "1"
e2e_keys s Enter
e2e_wait_for s "   1  1 Ins"

# Quit, discarding the changes: the file on disk is untouched.
e2e_keys s M-q
e2e_wait_for s "Save changes as"
e2e_keys s Escape
[[ $(e2e_wait_exit s) == 0 ]] || e2e_fail "quit did not end with 0"
[[ $(cmds_hex "$home/LETTER.TXT") == $(cmds_hexof 'Dear Anna,\r\nthe world is big.\r\nHello world again.\r\n') ]] ||
  e2e_fail "LETTER.TXT changed"
