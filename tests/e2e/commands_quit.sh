#!/usr/bin/env bash
# Quitting on a home the user cannot write: the settings changed, TZR.CFG
# cannot be written, and Corvanel names the file and asks whether to end
# without it; No stays in the editor, Yes ends with 0 and the old record. In
# English and German.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/commands_start.bash"

home="$E2E_TMP/home"
mkdir -p "$home"
cmds_start q "$home"
e2e_keys q M-q
[[ $(e2e_wait_exit q) == 0 ]] || e2e_fail "the first quit did not end with 0"
[[ -s $home/TZR.CFG ]] || e2e_fail "the first start stored no TZR.CFG"
cp "$home/TZR.CFG" "$E2E_TMP/old.cfg"

# The home becomes read-only. Root writes anywhere, so as root the program
# runs as an unprivileged user for whom the home is read-only.
chmod 755 "$E2E_TMP"
chmod 644 "$home"/*
chmod 555 "$home"
real_bin=$(readlink -f "$CORVANEL_BIN")
if ((EUID == 0)); then
  printf '#!/bin/sh\nexec setpriv --reuid=65534 --regid=65534 --clear-groups -- %q "$@"\n' \
    "$real_bin" >"$E2E_TMP/as-user"
  chmod 755 "$E2E_TMP/as-user"
  CORVANEL_BIN="$E2E_TMP/as-user"
fi

# Changes a setting (the beeps) and quits: LANG, the message file's letter,
# the Setup item's letter and the quit key.
quit_read_only() {
  local name=$1 lang=$2 file=$3 item=$4 quit=$5 question
  question=$(e2e_msg 112 "$file")
  e2e_start "$name" 80 25 LANG="$lang" CORVANEL_HOME="$home"
  e2e_wait_for "$name" "1  1 Ins"
  e2e_keys "$name" M-s
  e2e_wait_for "$name" "Modem"
  e2e_keys "$name" "$item"
  e2e_wait_gone "$name" "Modem"
  e2e_keys "$name" "$quit"
  e2e_wait_for "$name" "C:\\TZR.CFG$question"
  e2e_keys "$name" n
  e2e_wait_gone "$name" "$question"
  [[ -z $(e2e_status "$name") ]] || e2e_fail "$name: No ended the program"
  e2e_type "$name" "still here"
  e2e_wait_for "$name" "still here"
  e2e_keys "$name" "$quit"
  e2e_wait_for "$name" "(Esc = "
  e2e_keys "$name" Escape
  # The discarded text cannot be kept in TZR.BAK either: that is asked first.
  e2e_wait_for "$name" "C:\\TZR.BAK$(e2e_msg 122 "$file")"
  e2e_keys "$name" y
  e2e_wait_for "$name" "C:\\TZR.CFG$question"
  e2e_keys "$name" y
  [[ $(e2e_wait_exit "$name") == 0 ]] || e2e_fail "$name: Yes did not end the program with 0"
  cmp -s "$home/TZR.CFG" "$E2E_TMP/old.cfg" || e2e_fail "$name: TZR.CFG changed"
  ls -A "$home" | grep -q '^\.corvanel' && e2e_fail "$name: a temporary file was left"
  return 0
}

quit_read_only en C E b M-q
quit_read_only de de_DE.UTF-8 D l M-e
echo "commands_quit: ok"
