#!/usr/bin/env bash
# A UTF-8 letter written by another program, opened by its relative host
# path on the command line (through drive D:, which holds its directory): shown in the PC set with a substitute for the euro sign (the
# user is told once), edited in one line and saved; iconv accepts the file,
# its LF line ends stay, and every byte outside the edit is as it was. A file
# that mixes UTF-8 with other bytes is named and never overwritten.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/commands_start.bash"

home="$E2E_TMP/home"
docs="$E2E_TMP/docs"
mkdir -p "$home" "$docs"
printf 'Liebe Grüße,\nder Preis: 12 €.\n\tEingerückt  \nEnde\n' >"$docs/brief.txt"
printf 'gr\xc3\xbc\xc3\x9fe und gr\xfc\xdfe\r\n' >"$docs/mixed.txt"
cp "$docs/mixed.txt" "$E2E_TMP/mixed.orig"

e2e_start u 80 25 LANG=C CORVANEL_HOME="$home" CORVANEL_DRIVE_D="$docs" -- \
  "$(realpath --relative-to="$PWD" "$docs/brief.txt")"
e2e_wait_for u "Characters the editor cannot show appear as ▒"
e2e_keys u Enter
e2e_wait_for u "Your name"
e2e_type u "Anna Berg"
e2e_keys u Enter
e2e_type u "0a0b0c12ab343f"
e2e_keys u Enter
e2e_wait_gone u "Your name"
e2e_wait_for u "Liebe Grüße,"
e2e_wait_for u "der Preis: 12 ▒."
e2e_wait_for u "        Eingerückt"
[[ $(e2e_screen u | head -1) == *"D:\\BRIEF.TXT"* ]] || { e2e_dump u; e2e_fail "name not in the bar"; }

# One edit in the last line, then Save text under the same name.
e2e_keys u C-End Up End
e2e_type u " gut, alles gut: äöü"
e2e_wait_for u "Ende gut, alles gut: äöü"
e2e_keys u M-f
e2e_wait_for u "Save text"
e2e_keys u s
e2e_wait_for u 'Save as: D:\BRIEF.TXT'
e2e_keys u Enter
e2e_wait_gone u "Save as:"
iconv -f UTF-8 -t UTF-8 "$docs/brief.txt" >/dev/null || e2e_fail "iconv refuses the saved file"
[[ $(cmds_hex "$docs/brief.txt") == $(cmds_hexof 'Liebe Grüße,\nder Preis: 12 €.\n\tEingerückt  \nEnde gut, alles gut: äöü\n') ]] ||
  e2e_fail "brief.txt holds $(cmds_hex "$docs/brief.txt")"

# The mixed file: named, loaded in the ANSI set, and its name dropped.
e2e_keys u F2
e2e_wait_for u "Load text:"
e2e_type u 'D:\MIXED.TXT'
e2e_keys u Enter
e2e_wait_for u 'D:\MIXED.TXT mixes UTF-8 with other bytes - use a new name'
e2e_keys u Enter
e2e_wait_for u "e und grüße"
e2e_keys u M-f
e2e_wait_for u "Save text"
e2e_keys u s
e2e_wait_for u "Save as: C:\\3F"
e2e_keys u Escape
e2e_wait_gone u "Save as:"
cmp -s "$docs/mixed.txt" "$E2E_TMP/mixed.orig" || e2e_fail "mixed.txt was changed"
e2e_keys u M-q
[[ $(e2e_wait_exit u) == 0 ]] || e2e_fail "quit did not end with 0"
echo "editor_utf8: all checks passed"
