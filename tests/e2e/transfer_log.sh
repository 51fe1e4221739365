#!/usr/bin/env bash
# Mail > Traffic log over a text: after Esc and either answer to "Delete the
# log?" the screen is the editor's again, cell for cell, and only Yes deletes
# the log.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/commands_start.bash"

home="$E2E_TMP/home"
mkdir -p "$home"
line=$(printf '%s ' {1..16})
for i in $(seq 20); do printf 'line %02d %s\r\n' "$i" "$line"; done >"$home/LONG.TXT"
printf '01.02.25,10:00:00,0A0B0C12AB343F,0D0E0F56CD78EF,S 120\r\n' >"$home/TZR.LOG"
cmds_start l "$home" long.txt
e2e_wait_for l "line 20"
editor=$(e2e_screen l)

for answer in n y; do
  e2e_keys l M-m
  e2e_wait_for l "Traffic log"
  e2e_keys l t
  e2e_wait_for l "0D0E0F56CD78EF"
  e2e_keys l Escape
  e2e_wait_for l "Delete the log?"
  e2e_keys l "$answer"
  e2e_wait_gone l "Delete the log?"
  e2e_wait_gone l "0D0E0F56CD78EF"
  [[ $(e2e_screen l) == "$editor" ]] ||
    { e2e_dump l; e2e_fail "answer $answer: the screen is not the editor's again"; }
  if [[ $answer == n ]]; then
    [[ -e $home/TZR.LOG ]] || e2e_fail "No deleted the log"
  else
    [[ ! -e $home/TZR.LOG ]] || e2e_fail "Yes kept the log"
  fi
done
e2e_keys l M-q
[[ $(e2e_wait_exit l) == 0 ]] || e2e_fail "quit did not end with 0"
echo "transfer_log: ok"
