#!/usr/bin/env bash
# Files named on the command line as a Linux user names them: a long name by
# its path relative to the current directory, opened and saved in place; a
# new file, created under its own name when saved; a missing directory and a
# directory named as the text, each stopped with a message naming it.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
: "${CORVANEL_SRC:=$(cd "$(dirname "$0")/../.." && pwd)}"

home="$E2E_TMP/home"
bash "$CORVANEL_SRC/tools/demo.sh" --write-config "$home" "Anna Berg" 0A0B0C12AB34CD 0
work="$E2E_TMP/work"
mkdir -p "$work/letters" "$work/notes"
printf 'Liebe Anna,\r\nbis bald.\r\n' >"$work/letters/Brief an Anna.txt"
cd "$work" # the sessions start here

# A relative host path with blanks in the name: shown under its alias, and
# saved into the same host file.
e2e_start rel 80 25 LANG=C CORVANEL_HOME="$home" -- "letters/Brief an Anna.txt" /M
e2e_wait_for rel "bis bald."
[[ $(e2e_screen rel | head -1) == *'\BRIEFA~1.TXT'* ]] || { e2e_dump rel; e2e_fail "no alias in the name field"; }
e2e_keys rel C-End
e2e_type rel "Gruss"
e2e_keys rel M-f
e2e_wait_for rel "Save text"
e2e_keys rel s
e2e_wait_for rel "Save as:"
e2e_keys rel Enter
e2e_wait_gone rel "Save as:"
e2e_keys rel M-q
[[ $(e2e_wait_exit rel) == 0 ]] || e2e_fail "quit did not end with 0"
[[ $(tr -d '\r' <"letters/Brief an Anna.txt") == $'Liebe Anna,\nbis bald.\nGruss' ]] ||
  e2e_fail "saved: $(cat -v "letters/Brief an Anna.txt")"
[[ $(ls letters) == "Brief an Anna.txt" ]] || e2e_fail "other files appeared: $(ls letters)"

# A new file: an empty text under its name, created by saving at quit.
e2e_start new 80 25 LANG=C CORVANEL_HOME="$home" -- /M ./notes/neu.txt
e2e_wait_for new "NEU.TXT"
[[ ! -e notes/neu.txt ]] || e2e_fail "the new file exists before saving"
e2e_type new "Hallo"
e2e_keys new M-q
e2e_wait_for new "Save changes as"
e2e_keys new Enter
[[ $(e2e_wait_exit new) == 0 ]] || e2e_fail "quit did not end with 0"
[[ $(cat -v notes/neu.txt) == 'Hallo^M' ]] || e2e_fail "new file: $(ls notes) $(cat -v notes/neu.txt)"

# A missing directory and a directory: the message names them, then the end.
e2e_start nodir 80 25 LANG=C CORVANEL_HOME="$home" -- ./nix/brief.txt
e2e_wait_for nodir "./nix/ - no such directory"
e2e_keys nodir Enter
[[ $(e2e_wait_exit nodir) == 0 ]] || e2e_fail "missing directory: exit status"
e2e_start dir 80 25 LANG=de_DE.UTF-8 CORVANEL_HOME="$home" -- notes/
e2e_wait_for dir "notes/ ist keine Datei"
e2e_keys dir Enter
[[ $(e2e_wait_exit dir) == 0 ]] || e2e_fail "directory: exit status"
echo "startup_files: ok"
