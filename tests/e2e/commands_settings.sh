#!/usr/bin/env bash
# Settings as a new user changes them: the sound off and the menu bar in cyan,
# both kept over a restart; a screen-line count the terminal cannot show is
# refused and not stored; 30 lines in a 30-line terminal are.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/commands_start.bash"

home="$E2E_TMP/home"
mkdir -p "$home"
# The first screen line with its colours.
bar() { e2e_tmux capture-pane -e -p -t "$1" | head -1; }

cmds_start c "$home"
e2e_keys c M-s
e2e_wait_for c "Beeps √"
e2e_keys c b
e2e_wait_for c "Beeps -"
e2e_wait_gone c "Beeps -"
# Colours: the third role (menu bar back) from green to cyan, at once.
[[ $(bar c) == *$'\e[42m'* ]] || e2e_fail "the bar is not green at first"
e2e_keys c M-s
e2e_wait_for c "Colours"
e2e_keys c c
e2e_wait_for c "Menu bar back"
e2e_keys c Down Down Right Enter Escape
e2e_wait_gone c "Menu bar back"
[[ $(bar c) == *$'\e[46m'* ]] || e2e_fail "the bar is not cyan: $(bar c | od -c | head -3)"
e2e_keys c M-q
[[ $(e2e_wait_exit c) == 0 ]] || e2e_fail "quit did not end with 0"

# Started again: both settings are back.
e2e_start c2 80 25 LANG=C CORVANEL_HOME="$home"
e2e_wait_for c2 "Quit File Edit"
[[ $(bar c2) == *$'\e[46m'* ]] || e2e_fail "the bar colour was not kept"
e2e_keys c2 M-s
e2e_wait_for c2 "Beeps -"
e2e_keys c2 Escape
e2e_wait_gone c2 "Beeps -"

# 43 lines do not fit a 25-line terminal: refused, and nothing to store.
before=$(md5sum <"$home/TZR.CFG")
e2e_keys c2 M-s
e2e_wait_for c2 "Screen lines 25"
e2e_keys c2 s
e2e_wait_for c2 "43 lines"
e2e_keys c2 Down Down Enter
e2e_wait_for c2 "43 lines do not fit - make the terminal window larger"
e2e_keys c2 Enter
e2e_wait_gone c2 "do not fit"
e2e_wait_gone c2 "Screen lines"
[[ $(e2e_screen c2 | wc -l) == 25 ]] || e2e_fail "the screen changed its size"
e2e_keys c2 M-q
[[ $(e2e_wait_exit c2) == 0 ]] || e2e_fail "quit did not end with 0"
[[ $(md5sum <"$home/TZR.CFG") == "$before" ]] || e2e_fail "a refused switch was stored"

# In a 30-line terminal 30 lines are taken, and kept.
e2e_start c3 80 30 LANG=C CORVANEL_HOME="$home"
e2e_wait_for c3 "Quit File Edit"
e2e_keys c3 M-s
e2e_wait_for c3 "Screen lines 25"
e2e_keys c3 s
e2e_wait_for c3 "30 lines"
e2e_keys c3 Down Enter
e2e_wait_gone c3 "Screen lines"
[[ $(e2e_screen c3 | sed -n 30p) == *"▼" ]] || { e2e_dump c3; e2e_fail "no scroll bar end on line 30"; }
e2e_keys c3 M-q
[[ $(e2e_wait_exit c3) == 0 ]] || e2e_fail "quit did not end with 0"
e2e_start c4 80 30 LANG=C CORVANEL_HOME="$home"
e2e_wait_for c4 "Quit File Edit"
for _ in $(seq 30); do [[ $(e2e_screen c4 | sed -n 30p) == *"▼" ]] && break; sleep 0.1; done
[[ $(e2e_screen c4 | sed -n 30p) == *"▼" ]] || { e2e_dump c4; e2e_fail "30 lines not kept"; }
e2e_keys c4 M-q
e2e_wait_exit c4 >/dev/null
