#!/usr/bin/env bash
# The terminal in real use: frames and umlauts without a UTF-8 user locale,
# typing, function keys, Esc, a mouse click, no CPU while idle, the request to
# enlarge a small window and the repaint after it, a wider window, and the
# terminal modes put back on quitting and on SIGTERM.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

modes() { e2e_pane "$1" '#{alternate_on}#{mouse_sgr_flag}#{mouse_button_flag}'; }

# LANG=C: the user's locale is no UTF-8 one.
e2e_start c 80 25 LANG=C LC_ALL=
e2e_wait_for c "Your name"
e2e_wait_for c "╒═══"
[[ $(modes c) == 111 ]] || e2e_fail "alternate screen and SGR mouse are not on: $(modes c)"
e2e_type c "Jörg Test"
e2e_wait_for c "Jörg Test"
e2e_cpu_idle c

e2e_resize c 70 20
e2e_wait_for c "Please enlarge the window to 80 x 25"
e2e_resize c 80 25
e2e_wait_for c "Jörg Test"
e2e_wait_gone c "Please enlarge"

e2e_keys c Enter
e2e_type c "0123456789ABCD"
e2e_keys c Enter
e2e_wait_gone c "Your name"
e2e_keys c F1
e2e_wait_for c "Help"
e2e_keys c Escape
e2e_wait_gone c "Help"
e2e_type c "Hello"
e2e_wait_for c "Hello"
e2e_type c $'\e[<0;3;2M\e[<0;3;2m' # left click on line 2, column 3
for _ in $(seq 50); do
  [[ $(e2e_pane c '#{cursor_x},#{cursor_y}') == 2,1 ]] && break
  sleep 0.1
done
[[ $(e2e_pane c '#{cursor_x},#{cursor_y}') == 2,1 ]] ||
  e2e_fail "the click did not move the cursor: $(e2e_pane c '#{cursor_x},#{cursor_y}')"
e2e_cpu_idle c

# A wider window: the repaint keeps every row of the screen in its own row
# (a full row does not wrap into the next one there).
rows_in_place() {
  e2e_screen c | python3 -c 'import sys
rows = sys.stdin.read().splitlines()
sys.exit(not (rows[1].startswith("Hello") and all(len(r.rstrip()) <= 80 for r in rows)))'
}
e2e_resize c 120 30
for _ in $(seq 50); do
  rows_in_place && break
  sleep 0.1
done
rows_in_place || e2e_fail "the rows ran into each other at 120 columns: $(e2e_screen c)"

e2e_keys c M-q
e2e_wait_for c "Save changes"
e2e_keys c Escape
status=$(e2e_wait_exit c)
[[ $status == 0 ]] || e2e_fail "quit ended with $status"
[[ $(modes c) == 000 ]] || e2e_fail "modes left on after quitting: $(modes c)"

# A German locale that the machine lacks.
e2e_start de 80 25 LANG=de_DE.UTF-8 LC_ALL=
e2e_wait_for de "Ihr Name"
e2e_type de "Größe"
e2e_wait_for de "Größe"
kill -TERM "$(e2e_pid de)"
status=$(e2e_wait_exit de)
[[ $status == "signal 15" ]] || e2e_fail "SIGTERM ended the program with $status"
[[ $(modes de) == 000 ]] || e2e_fail "modes left on after SIGTERM: $(modes de)"

# A terminal type this system has no description of (or one that cannot
# place the cursor): it is named, in the user's language, and the start is
# refused; no terminal at all is told apart from it.
refused() { # NAME TERM LANG
  e2e_start "$1" 80 25 TERM="$2" LANG="$3" LC_ALL=
  [[ $(e2e_wait_exit "$1") == 4 ]] || e2e_fail "$1: TERM=$2 did not end with 4"
  e2e_tmux capture-pane -p -J -S - -t "$1" >"$E2E_TMP/$1.err" # history too: the first row may have scrolled off
}
refused unknown no-such-term C
grep -qF "$(e2e_msg 174)\"no-such-term\"" "$E2E_TMP/unknown.err" ||
  e2e_fail "an unknown terminal type was not named: $(cat "$E2E_TMP/unknown.err")"
refused dumb dumb de_DE.UTF-8
grep -qF "$(e2e_msg 174 D)\"dumb\"" "$E2E_TMP/dumb.err" ||
  e2e_fail "a terminal that cannot place the cursor was not named: $(cat "$E2E_TMP/dumb.err")"
status=0
LANG=de_DE.UTF-8 setsid -w "$CORVANEL_BIN" </dev/null >/dev/null 2>"$E2E_TMP/none.err" || status=$?
((status == 4)) || e2e_fail "a start without a terminal ended with $status"
grep -qF "$(e2e_msg 175 D)" "$E2E_TMP/none.err" ||
  e2e_fail "no terminal at all, but: $(cat "$E2E_TMP/none.err")"
echo "terminal: all checks passed"
