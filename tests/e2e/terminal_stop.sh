#!/usr/bin/env bash
# The job stopped and continued from an interactive shell: a stop gives the
# terminal back (modes, screen, mouse) so that the shell can be used, and
# after `fg` the program takes it again and draws its screen anew, keys
# reaching it as before. Also for SIGSTOP, which the program cannot catch.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

modes() { e2e_pane sh '#{alternate_on}#{mouse_sgr_flag}#{mouse_button_flag}'; }
canonical() { stty -a -F "$(e2e_pane sh '#{pane_tty}')" | grep -qE '(^| )icanon( |$)'; }
state_of() { awk '/^State:/ {print $2}' "/proc/$1/status"; }

# Waits until the modes of the pane are $1 (default 10 s).
wait_modes() {
  local until
  until=$(e2e_deadline 10)
  while (($(e2e_now) < until)); do
    [[ $(modes) == "$1" ]] && return 0
    sleep 0.1
  done
  e2e_fail "the modes are $(modes), not $1"
}

# Waits until process $1 is stopped.
wait_stopped() {
  local until
  until=$(e2e_deadline 10)
  while (($(e2e_now) < until)); do
    [[ $(state_of "$1") == T ]] && return 0
    sleep 0.1
  done
  e2e_fail "process $1 did not stop"
}

home="$E2E_TMP/home"
mkdir -p "$home"
e2e_tmux new-session -d -s sh -x 80 -y 25 "env -u PROMPT_COMMAND PS1='shell> ' bash --norc --noprofile -i"
e2e_wait_for sh "shell>"
e2e_type sh "LANG=C CORVANEL_HOME=$(printf %q "$home") $(printf %q "$CORVANEL_BIN")"
e2e_keys sh Enter
e2e_wait_for sh "Your name"
wait_modes 111
e2e_type sh "Anna"
e2e_wait_for sh "Anna"
pid=$(e2e_pid sh)

# kill -TSTP: the shell gets a terminal as it was before the program.
kill -TSTP "$pid"
wait_stopped "$pid"
e2e_wait_for sh "Stopped"
wait_modes 000
e2e_type sh "echo still here"
e2e_keys sh Enter
e2e_wait_for sh "still here"

# fg: the screen comes back whole and typing goes on in the program.
e2e_type sh "fg"
e2e_keys sh Enter
e2e_wait_for sh "Your name"
wait_modes 111
e2e_wait_gone sh "still here"
! canonical || e2e_fail "after fg the terminal is not raw again"
e2e_type sh " Berg"
e2e_wait_for sh "Anna Berg"

# SIGSTOP leaves the terminal as it is; the shell then sets its own modes,
# and on fg the program sets its modes again.
kill -STOP "$pid"
wait_stopped "$pid"
e2e_wait_for sh "Stopped"
e2e_type sh "fg"
e2e_keys sh Enter
e2e_wait_gone sh "Stopped"
e2e_wait_for sh "Anna Berg"
! canonical || e2e_fail "after SIGSTOP and fg the terminal is not raw again"
e2e_keys sh Enter
e2e_type sh "0123456789ABCD"
e2e_keys sh Enter
e2e_wait_gone sh "Your name"
e2e_keys sh M-q
e2e_wait_for sh "shell>"
wait_modes 000
grep -q "Anna Berg" "$home/TZR.CFG" || e2e_fail "the name typed around the stops was lost"
echo "terminal_stop: ok"
