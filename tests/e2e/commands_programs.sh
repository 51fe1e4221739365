#!/usr/bin/env bash
# Menu 6 from TZR.RUN: a listing of the text's directory with "?" in front,
# an interactive shell left with exit (Ctrl+C in it does not end Corvanel), a
# directory that is gone, a command that cannot be found, and a file name
# received from another station that holds shell characters: it reaches the
# program as one argument and runs nothing. Without TZR.RUN
# the menu offers a starter file: No writes nothing, Yes writes it, and its
# listing of the text's directory runs.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/commands_start.bash"

home="$E2E_TMP/home"
mkdir -p "$home"
printf 'Dear Anna,\r\nsee you.\r\n' >"$home/LETTER.TXT"
printf 'payload\r\n' >"$home/\$(TOUCH).TXT"
printf 'C:\\,?ls,Listing\r\n,,"Shell, for a while"\r\nC:\\GONE,?ls,Gone\r\n,no-such-program-here,Broken\r\n,?wc -c %%1.%%2,Count\r\n' \
  >"$home/TZR.RUN"

# The menu in the pull-down of Programs; without TZR.RUN first the offer of a
# starter file, declined.
mv "$home/TZR.RUN" "$home/RUN.SAV"
cmds_start p "$home" letter.txt
e2e_wait_for p "see you."
e2e_keys p M-p
e2e_wait_for p "TZR.RUN does not exist - create a starter file?"
e2e_keys p n
e2e_wait_gone p "starter file"
[[ ! -e $home/TZR.RUN ]] || e2e_fail "No wrote a TZR.RUN"
mv "$home/RUN.SAV" "$home/TZR.RUN"
e2e_keys p M-p
e2e_wait_for p "Shell, for a while"

# The listing, the wait for a key, and back to an intact screen.
e2e_keys p Enter
e2e_wait_for p "LETTER.TXT"
e2e_wait_for p " - any key"
e2e_keys p x
e2e_wait_for p "Quit File Edit"
e2e_wait_for p "Dear Anna,"
[[ $(e2e_screen p | head -1) == *"LETTER.TXT"* ]] || { e2e_dump p; e2e_fail "the name field is not back"; }
[[ $(e2e_screen p | sed -n 25p) == *"▼" ]] || { e2e_dump p; e2e_fail "the scroll bar is not back"; }

# The shell: message 94, Ctrl+C reaches the shell only, exit comes back.
e2e_keys p M-p
e2e_wait_for p "Shell, for a while"
e2e_keys p Down Enter
e2e_wait_for p "type exit to return"
# Ctrl+C only once the command runs in the foreground: it prints "ready"
# itself (the typed line shows re""ady), so the shell has handed it the
# terminal; an interrupt before that would reach the shell alone.
e2e_type p "sh -c 'echo re\"\"ady; exec sleep 30'"
e2e_keys p Enter
e2e_wait_for p "
ready"
e2e_keys p C-c
e2e_wait_for p "^C"
sleep 0.3
e2e_type p "exit"
e2e_keys p Enter
e2e_wait_for p "Quit File Edit"
e2e_wait_for p "see you."

# A directory that is not there is named and nothing runs; a command that
# cannot be found leaves the shell's message on the screen with the status.
e2e_keys p M-p
e2e_wait_for p "Shell, for a while"
e2e_keys p Down Down Enter
e2e_wait_for p 'C:\GONE - no such directory'
e2e_keys p x
e2e_wait_gone p "no such directory"
e2e_keys p M-p
e2e_wait_for p "Broken"
e2e_keys p Down Down Down Enter
e2e_wait_for p "The program ended with exit status 127 - any key"
e2e_wait_for p "no-such-program-here: "
[[ $(e2e_screen p) == *"not found"* ]] || { e2e_dump p; e2e_fail "the shell's message is gone"; }
e2e_keys p x
e2e_wait_for p "see you."

# A received name with shell characters, loaded and counted: one argument.
e2e_keys p F2
e2e_wait_for p "Load"
e2e_keys p Home
e2e_type p 'C:\$(TOUCH).TXT'
e2e_keys p Enter
e2e_wait_for p "payload"
e2e_keys p M-p
e2e_wait_for p "Count"
e2e_keys p End Enter
e2e_wait_for p "9 $home/\$(TOUCH).TXT"
e2e_keys p x
e2e_wait_for p "payload"
[[ ! -e $home/TOUCH && ! -e $home/touch ]] || e2e_fail "a name ran as a command"

e2e_keys p M-q
[[ $(e2e_wait_exit p) == 0 ]] || e2e_fail "quit did not end with 0"

# Yes writes the starter file; its second entry lists the text's directory.
rm "$home/TZR.RUN"
e2e_start s 80 25 LANG=C CORVANEL_HOME="$home" SHELL=/bin/sh -- letter.txt
e2e_wait_for s "see you."
e2e_keys s M-p
e2e_wait_for s "create a starter file?"
e2e_keys s Enter
e2e_wait_for s "Files in the text's directory"
e2e_wait_for s "The text in the pager"
[[ $(tr -d '\r' <"$home/TZR.RUN" | head -1) == ",,Shell (exit returns)" ]] ||
  e2e_fail "starter file: $(cat -v "$home/TZR.RUN")"
e2e_keys s Down Enter
e2e_wait_for s "TZR.RUN"
e2e_wait_for s " - any key"
e2e_keys s x
e2e_wait_for s "see you."
e2e_keys s M-q
[[ $(e2e_wait_exit s) == 0 ]] || e2e_fail "quit did not end with 0"
