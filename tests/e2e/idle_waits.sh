#!/usr/bin/env bash
# Corvanel sleeps while it waits: in the editor, on line with no traffic
# (Mail > Online, until a listening period ends and the job file is looked
# at), and while a print command runs. Esc still ends each wait at once.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/modem_env.bash"

echo_network
e2e_start w 80 25 LANG=C CORVANEL_HOME="$home" CORVANEL_COM1="$NETSIM_URL_0A0B0C12AB34CD" \
  CORVANEL_PRINT="sleep 60"
e2e_wait_for w "Quit File Edit"
netsim_wait_log "12AB34CD line released" 1 30 # the start-up run is over
e2e_sleeps w 1 2

# On line: a listening period is about 2.5 s; a wait that looked at the
# keyboard every half second woke five times as often.
e2e_keys w M-m
e2e_wait_for w "Online"
e2e_keys w o
netsim_wait_log "12AB34CD < ATO" 2 30
e2e_wait_for w "Listening for packets"
e2e_sleeps w 5 5
e2e_keys w Escape
netsim_wait_log "12AB34CD line released" 2 3

# A print command that takes its time.
e2e_type w "a letter"
e2e_keys w M-f
e2e_wait_for w "Print"
e2e_keys w p
e2e_wait_for w "Text in editor"
e2e_keys w Enter
e2e_wait_for w "printing, Esc stops"
e2e_sleeps w 1 2
e2e_keys w Escape
e2e_wait_gone w "printing, Esc stops" 2
e2e_keys w M-q
e2e_wait_for w "Save changes"
e2e_keys w Escape
[[ $(e2e_wait_exit w) == 0 ]] || e2e_fail "quit did not end with 0"
echo "idle_waits: ok"
