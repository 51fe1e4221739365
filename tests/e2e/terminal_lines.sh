#!/usr/bin/env bash
# A saved number of screen lines that the terminal cannot show: 43 lines set
# in a tall window, then a start in 80 x 25 falls back to 25 lines and says so
# (in English and German). While the window is too small and the request to
# enlarge it shows, typed keys and clicks change nothing.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/commands_start.bash"

home="$E2E_TMP/home"
mkdir -p "$home"
printf 'first line\r\nsecond line\r\n' >"$home/NOTE.TXT"

# In 80 x 50: Setup > Screen lines > 43 lines, then quit (the record is written).
e2e_start tall 80 50 LANG=C CORVANEL_HOME="$home"
e2e_wait_for tall "Your name"
e2e_type tall "Anna Berg"
e2e_keys tall Enter
e2e_type tall "0a0b0c12ab343f"
e2e_keys tall Enter
e2e_wait_gone tall "Your name"
e2e_keys tall M-s
e2e_wait_for tall "Screen lines"
e2e_keys tall s
e2e_wait_for tall "43 lines"
e2e_keys tall 4
e2e_wait_gone tall "43 lines"
e2e_wait_gone tall "Screen lines"
[[ $(e2e_screen tall | sed -n 43p) == *"▼" ]] || { e2e_dump tall; e2e_fail "43 lines not shown"; }
e2e_keys tall M-q
[[ $(e2e_wait_exit tall) == 0 ]] || e2e_fail "quit did not end with 0"

# In 80 x 25 the program comes up in 25 lines and tells why; keys typed
# meanwhile reach no text.
e2e_start small 80 25 LANG=C CORVANEL_HOME="$home" -- NOTE.TXT
e2e_wait_for small "43$(e2e_msg 73)"
[[ $(e2e_screen small) != *"Please enlarge"* ]] || { e2e_dump small; e2e_fail "started behind the request"; }
e2e_keys small Enter
e2e_wait_gone small "43$(e2e_msg 73)"
e2e_wait_for small "first line"
[[ $(e2e_screen small | sed -n 25p) == *"▼" ]] || { e2e_dump small; e2e_fail "the editor is not 25 lines"; }

# The window shrinks below 24 rows: only the request shows, for the 24 rows
# that do, and what is typed or clicked meanwhile is not taken.
e2e_resize small 80 20
e2e_wait_for small "Please enlarge the window to 80 x 24"
e2e_type small "xyz"
e2e_type small $'\e[<0;5;3M\e[<0;5;3m' # a left click on line 3
e2e_keys small Enter F6
sleep 0.5 # nothing is to happen: give it the time it would need
e2e_resize small 80 25
e2e_wait_gone small "Please enlarge"
e2e_wait_for small "first line"
screen=$(e2e_screen small)
[[ $(sed -n 2,3p <<<"$screen" | cut -c1-12) == $'first line  \nsecond line ' ]] ||
  { e2e_dump small; e2e_fail "keys typed behind the request changed the text"; }
[[ $(head -1 <<<"$screen") == *"   1  1 "* ]] || { e2e_dump small; e2e_fail "the cursor moved"; }
e2e_keys small M-q
[[ $(e2e_wait_exit small) == 0 ]] || e2e_fail "quit asked something: the text was changed"
cmp -s "$home/NOTE.TXT" <(printf 'first line\r\nsecond line\r\n') || e2e_fail "NOTE.TXT changed"

# With a window open the screen keeps its 25 lines, so the request asks for
# them also below 24 rows; at 24 rows Esc closes the window and the editor
# takes 24 lines.
e2e_start open 80 25 LANG=C CORVANEL_HOME="$home" -- NOTE.TXT
e2e_wait_for open "43$(e2e_msg 73)"
e2e_keys open Enter
e2e_wait_gone open "43$(e2e_msg 73)"
e2e_keys open M-f
e2e_wait_for open "Load text"
e2e_resize open 80 20
e2e_wait_for open "Please enlarge the window to 80 x 25"
e2e_resize open 80 24
e2e_wait_for open "Please enlarge the window to 80 x 25"
e2e_keys open Escape
e2e_wait_for open "first line"
[[ $(e2e_screen open | wc -l) == 24 && $(e2e_screen open | sed -n 24p) == *"▼" ]] ||
  { e2e_dump open; e2e_fail "the editor did not take 24 lines"; }
e2e_keys open M-q
[[ $(e2e_wait_exit open) == 0 ]] || e2e_fail "quit after the resize asked something"

# German: the same fallback with its message.
e2e_start de 80 25 LANG=de_DE.UTF-8 CORVANEL_HOME="$home"
de73=$(e2e_msg 73 D)
e2e_wait_for de "43$de73"
e2e_keys de Enter
e2e_wait_gone de "43$de73"
e2e_keys de M-e
[[ $(e2e_wait_exit de) == 0 ]] || e2e_fail "German quit did not end with 0"
echo "terminal_lines: ok"
