#!/usr/bin/env bash
# F1 in the editor shows the main help section of the installed help file in a
# window that scrolls with PgDn and End, waits without using the CPU, and
# closes with Esc, leaving the editor's screen as it was.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

: "${CORVANEL_SRC:=$(cd "$(dirname "$0")/../.." && pwd)}"
help_file="$CORVANEL_SRC/resources/TZR-E.HLP"

# Line N (1-based) of the "#MAIN" section, without its line end and trailing blanks.
section_line() {
  awk -v n="$1" '{ sub(/\r$/, "") }
    found && /^#/ { exit }
    found && ++i == n { sub(/ +$/, ""); print; exit }
    $0 == "#MAIN" { found = 1 }' "$help_file"
}
section_length() {
  awk '{ sub(/\r$/, "") } found && /^#/ { exit } found { i++ } $0 == "#MAIN" { found = 1 }
    END { print i + 0 }' "$help_file"
}
# The help window's first and last text lines: a section longer than the
# window is raised to screen line 4 and shows 20 lines.
top_line() { e2e_screen help | sed -n 4p; }
bottom_line() { e2e_screen help | sed -n 23p; }

lines=$(section_length)
((lines > 40)) || e2e_fail "the #MAIN section has only $lines lines: too short to scroll here"
first=$(section_line 1)
twentieth=$(section_line 20)
last=$(section_line "$lines")
[[ -n $first && -n $twentieth && -n $last ]] ||
  e2e_fail "lines 1, 20 and the last of #MAIN must not be blank for this test"

# A first start: give the identity, then the editor waits.
e2e_start help 80 25 LANG=C
e2e_wait_for help "Your name"
e2e_type help "Hanna Lind"
e2e_keys help Enter
e2e_type help "0A0B0C12AB34CD"
e2e_keys help Enter
e2e_wait_for help "Quit File Edit"
sleep 1.5 # the title notice
editor=$(e2e_screen help)

# F1: the first 20 lines of the section under the help title.
e2e_keys help F1
e2e_wait_for help "$first"
e2e_wait_for help "Help"
[[ $(top_line) == *"$first"* ]] || { e2e_dump help; e2e_fail "line 1 is not on screen line 4"; }
[[ $(bottom_line) == *"$twentieth"* ]] || { e2e_dump help; e2e_fail "line 20 is not the last one shown"; }
e2e_cpu_idle help

# PgDn moves by 19 lines: line 20 is now the first one shown.
e2e_keys help PageDown
e2e_wait_gone help "$first"
[[ $(top_line) == *"$twentieth"* ]] || { e2e_dump help; e2e_fail "line 20 is not the top line"; }
e2e_keys help End
e2e_wait_for help "$last"

# Esc closes help; the editor's screen is back.
e2e_keys help Escape
sleep 0.5
[[ $(e2e_screen help) == "$editor" ]] || {
  e2e_dump help
  e2e_fail "the screen after help differs from the editor's"
}
e2e_keys help M-q
[[ $(e2e_wait_exit help) == 0 ]] || e2e_fail "quit: exit status"
echo "help_main: ok"
