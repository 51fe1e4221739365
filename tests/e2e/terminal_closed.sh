#!/usr/bin/env bash
# A terminal closed (its window killed) or a SIGTERM while Corvanel runs: no
# typed text and no identity is lost. The identity of the first start is
# written to TZR.CFG, a text with unsaved changes goes to TZR.BAK (its own file
# stays as it was), and the program ends, also with a window open.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/commands_start.bash"

# Waits until process PID has ended (default 10 s).
wait_pid_gone() {
  local pid=$1 until
  until=$(e2e_deadline "${2:-10}")
  while (($(e2e_now) < until)); do
    [[ -d /proc/$pid ]] || return 0
    sleep 0.1
  done
  e2e_fail "process $pid still runs"
}

home="$E2E_TMP/home"
mkdir -p "$home"

# 1. The first start's form answered, then the window closed.
cmds_start first "$home"
e2e_type first "first words"
e2e_wait_for first "first words"
pid=$(e2e_pid first)
e2e_stop first
wait_pid_gone "$pid"
[[ -s $home/TZR.CFG ]] || e2e_fail "the identity of the first start was lost"
grep -q "Anna Berg" "$home/TZR.CFG" || e2e_fail "TZR.CFG holds no name"
[[ $(tr -d '\r' <"$home/TZR.BAK") == "first words" ]] || e2e_fail "the typed text was lost"

# 2. A loaded letter edited, then the window closed: the letter stays as it
# was, the edited text is in TZR.BAK.
printf 'Dear Bob,\r\n' >"$home/LETTER.TXT"
e2e_start edit 80 25 LANG=C CORVANEL_HOME="$home" -- LETTER
e2e_wait_for edit "Dear Bob,"
e2e_keys edit End
e2e_type edit " see you"
e2e_wait_for edit "Dear Bob, see you"
pid=$(e2e_pid edit)
e2e_stop edit
wait_pid_gone "$pid"
[[ $(tr -d '\r' <"$home/LETTER.TXT") == "Dear Bob," ]] || e2e_fail "the letter itself changed"
[[ $(tr -d '\r' <"$home/TZR.BAK") == "Dear Bob, see you" ]] || e2e_fail "TZR.BAK lacks the edit"

# 3. SIGTERM while the save offer of F2 is open, in German: the program ends
# by itself and then by the signal, the terminal is given back, the text is
# kept.
e2e_start term 80 25 LANG=de_DE.UTF-8 CORVANEL_HOME="$home" -- LETTER
e2e_wait_for term "Dear Bob,"
e2e_type term "Hallo "
e2e_wait_for term "Hallo Dear Bob,"
e2e_keys term F2
e2e_wait_for term "$(e2e_msg 19 D)"
kill -TERM "$(e2e_pid term)"
[[ $(e2e_wait_exit term) == "signal 15" ]] || e2e_fail "the program did not end by SIGTERM"
[[ $(e2e_pane term '#{alternate_on}') == 0 ]] || e2e_fail "the terminal was not given back"
[[ $(tr -d '\r' <"$home/TZR.BAK") == "Hallo Dear Bob," ]] || e2e_fail "SIGTERM lost the text"
echo "terminal_closed: ok"
