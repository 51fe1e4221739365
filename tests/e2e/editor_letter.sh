#!/usr/bin/env bash
# A new user's first letter: typed with umlauts, saved under a name, back on
# the next start with that name on the command line; the six menus opened by
# Alt+letter and by mouse and walked with Left and Right; a file loaded
# through the selector; the text printed to a file device and to the print
# command of the printer port, byte for byte, and a failing print command.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

home="$E2E_TMP/home"
mkdir -p "$home"
printf 'Other text\r\nline two\r\n' >"$home/OTHER.TXT"
printf 'C:\\,?ls,Directory listing\r\n' >"$home/TZR.RUN"

# Left click (press and release) on the 0-based cell of line 1.
click() { e2e_type "$1" $'\e[<0;'"$(($2 + 1))"';1M'$'\e[<0;'"$(($2 + 1))"';1m'; }

# Bytes of a file as hex, for comparisons that show every byte.
hex() { od -An -tx1 -v "$1" | tr -d ' \n'; }
hexof() { printf "$1" | od -An -tx1 -v | tr -d ' \n'; }

# First start: the identity form, then the letter.
e2e_start w 80 25 LANG=C CORVANEL_HOME="$home"
e2e_wait_for w "Your name"
e2e_type w "Anna Berg"
e2e_keys w Enter
e2e_type w "0a0b0c12ab343f"
e2e_keys w Enter
e2e_wait_for w "1  1 Ins"
e2e_type w "Liebe Grüße,"
e2e_keys w Enter
e2e_type w "bis bald. Jörg"
e2e_wait_for w "bis bald. Jörg"
e2e_keys w M-f
e2e_wait_for w "Save text"
e2e_keys w s
e2e_wait_for w "Save as: C:\\3F"
e2e_type w 'C:\BRIEF.TXT'
e2e_keys w Enter
e2e_wait_gone w "Save as:"
# Saved in the ANSI set (the default), with CR LF.
[[ $(hex "$home/BRIEF.TXT") == $(hexof 'Liebe Gr\xfc\xdfe,\r\nbis bald. J\xf6rg\r\n') ]] ||
  e2e_fail "BRIEF.TXT holds $(hex "$home/BRIEF.TXT")"
e2e_keys w M-q
[[ $(e2e_wait_exit w) == 0 ]] || e2e_fail "quit did not end with 0"

# The next start with the name on the command line: the text and its name.
e2e_start w2 80 25 LANG=C CORVANEL_HOME="$home" CORVANEL_PRINT="cat >'$E2E_TMP/lp.out'" -- brief.txt
e2e_wait_for w2 "Liebe Grüße,"
e2e_wait_for w2 "bis bald. Jörg"
[[ $(e2e_screen w2 | head -1) == *"BRIEF.TXT"* ]] || { e2e_dump w2; e2e_fail "name not in the bar"; }

# The six menus by Alt+letter, each showing its first item.
firsts=("New text" "Find text" "Set mark" "Send files" "Modem on COM" "Directory listing")
keys=(M-f M-e M-b M-m M-s M-p)
for i in 0 1 2 3 4 5; do
  e2e_keys w2 "${keys[i]}"
  e2e_wait_for w2 "${firsts[i]}"
  e2e_keys w2 Escape
  e2e_wait_gone w2 "${firsts[i]}"
done
# By mouse on each title (0-based columns of " Quit File Edit Block Mail Setup Programs").
cols=(6 11 17 23 28 35)
for i in 0 1 2 3 4 5; do
  click w2 "${cols[i]}"
  e2e_wait_for w2 "${firsts[i]}"
  e2e_keys w2 Escape
  e2e_wait_gone w2 "${firsts[i]}"
done
# Right from File through every menu and around to File again; Left back to Programs.
e2e_keys w2 M-f
e2e_wait_for w2 "New text"
for i in 1 2 3 4 5; do
  e2e_keys w2 Right
  e2e_wait_for w2 "${firsts[i]}"
done
e2e_keys w2 Right
e2e_wait_for w2 "New text"
e2e_keys w2 Left
e2e_wait_for w2 "Directory listing"
e2e_keys w2 Left
e2e_wait_for w2 "Modem on COM"
e2e_keys w2 Escape
e2e_wait_gone w2 "Modem on COM"

# Print to LPT1, the default device: the print command gets UTF-8 text.
e2e_keys w2 M-f
e2e_wait_for w2 "New text"
e2e_keys w2 p
e2e_wait_for w2 "Text in editor"
e2e_keys w2 t
for _ in $(seq 50); do [[ -s $E2E_TMP/lp.out ]] && break; sleep 0.1; done
e2e_wait_gone w2 "printing, Esc stops"
[[ $(hex "$E2E_TMP/lp.out") == $(hexof '\r\r\n     Liebe Grüße,\r\n     bis bald. Jörg\r\n\r\n') ]] ||
  e2e_fail "LPT1 printout: $(hex "$E2E_TMP/lp.out")"

# The printer device set to a file: the printout arrives there in code page 437.
e2e_keys w2 M-s
e2e_wait_for w2 "Printer device"
e2e_keys w2 p
e2e_wait_for w2 "LPT1"
e2e_type w2 'C:\PRINT.OUT'
e2e_keys w2 Enter
e2e_wait_gone w2 "Printer (LPT1-3, PRN or file):"
e2e_keys w2 Escape
e2e_wait_gone w2 "Modem on COM"
e2e_keys w2 M-f
e2e_wait_for w2 "New text"
e2e_keys w2 p
e2e_wait_for w2 "Text in editor"
e2e_keys w2 t
for _ in $(seq 50); do [[ -s $home/PRINT.OUT ]] && break; sleep 0.1; done
e2e_wait_gone w2 "printing, Esc stops"
[[ $(hex "$home/PRINT.OUT") == $(hexof '\r\r\n     Liebe Gr\x81\xe1e,\r\n     bis bald. J\x94rg\r\n\r\n') ]] ||
  e2e_fail "file printout: $(hex "$home/PRINT.OUT")"

# Another text through the selector: F2, the mask, the list, the file.
e2e_keys w2 F2
e2e_wait_for w2 'C:\*.TXT'
e2e_keys w2 Enter
e2e_wait_for w2 "OTHER.TXT"
e2e_keys w2 o
e2e_wait_for w2 "Other text"
e2e_wait_for w2 "line two"
[[ $(e2e_screen w2 | head -1) == *"C:\\OTHER.TXT"* ]] || { e2e_dump w2; e2e_fail "loaded name not in the bar"; }
e2e_cpu_idle w2
e2e_keys w2 M-q
[[ $(e2e_wait_exit w2) == 0 ]] || e2e_fail "the second quit did not end with 0"

# A failing print command is a device error; the program stays usable.
e2e_start w3 80 25 LANG=C CORVANEL_HOME="$home" CORVANEL_PRINT="exit 1" -- BRIEF.TXT
e2e_wait_for w3 "Liebe Grüße,"
e2e_keys w3 M-s
e2e_wait_for w3 "Printer device"
e2e_keys w3 p
e2e_wait_for w3 "PRINT.OUT"
e2e_type w3 'LPT2'
e2e_keys w3 Enter
e2e_wait_gone w3 "Printer (LPT1-3, PRN or file):"
e2e_keys w3 Escape
e2e_wait_gone w3 "Modem on COM"
e2e_keys w3 M-f
e2e_wait_for w3 "New text"
e2e_keys w3 p
e2e_wait_for w3 "Text in editor"
e2e_keys w3 t
e2e_wait_for w3 "Printer or device not ready"
e2e_keys w3 Enter
e2e_wait_gone w3 "Printer or device not ready"
e2e_type w3 "X"
e2e_wait_for w3 "XLiebe Grüße,"
e2e_stop w3
