#!/usr/bin/env bash
# A large text pasted at once: the program takes in the terminal's input only
# as fast as it handles it, so that its memory stays small however long the
# paste is (the terminal holds the rest back meanwhile), and the keys of a
# paste are handled without comparing the whole text after each of them.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/commands_start.bash"

home="$E2E_TMP/home"
mkdir -p "$home"
cmds_start paste "$home"
pid=$(e2e_pid paste)

# 1 MB of text: far more than the editor holds, and about 60 MB of waiting
# keys if all of it were read at once.
python3 -c 'import sys; sys.stdout.write(("paste " * 11 + "\n") * 15000)' >"$E2E_TMP/paste.txt"
e2e_tmux load-buffer "$E2E_TMP/paste.txt"
ticks=$(e2e_cpu_ticks "$pid")
e2e_tmux paste-buffer -t paste

# The paste is over when the program waits without using the CPU.
until=$(e2e_deadline 120)
while (($(e2e_now) < until)); do
  e2e_cpu_idle paste 1 2>/dev/null && break
done
e2e_cpu_idle paste 1
ticks=$(($(e2e_cpu_ticks "$pid") - ticks))
e2e_wait_for paste "paste paste paste"

# About 0.6 s of processor time here; 5.5-8.4 s when each key was compared
# with the whole text for its undo step. A sanitizer build runs about ten
# times slower, and its memory is mostly the sanitizer's own.
sanitized=${CORVANEL_SANITIZED:-0}
((ticks < (sanitized ? 2500 : 250))) || e2e_fail "the paste took $ticks CPU ticks"
peak=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status")
((sanitized || peak < 30000)) || e2e_fail "the paste took $peak kB of memory"
e2e_keys paste M-q
e2e_wait_for paste "$(e2e_msg 19)"
e2e_keys paste Escape
[[ $(e2e_wait_exit paste) == 0 ]] || e2e_fail "quitting after the paste failed"
echo "terminal_paste: ok"
