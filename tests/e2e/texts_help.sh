#!/usr/bin/env bash
# The texts a new user meets, in English and German: the first-start form
# with its hints, the notice about a damaged mailbox file (which leaves the
# screen clean), and the help on the address book
# while TZR.LST does not exist yet, which leaves no TZR2.TMP behind.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
: "${CORVANEL_SRC:=$(cd "$(dirname "$0")/../.." && pwd)}"

# A home with an identity, COM1 set to a device that is not there (so the
# start-up transfer ends at once and the received mail is processed) and a
# mailbox file whose first record has an impossible length.
damaged_home() {
  bash "$CORVANEL_SRC/tools/demo.sh" --write-config "$1" "Erika Muster" 0A0B0C12AB34CD 1
  printf '\377\377\377\177%040d' 0 >"$1/12AB34CD.MMR"
}

# Everything below the menu bar left of the scroll bar, blanks removed.
text_area() { e2e_screen "$1" | sed -n 2,24p | cut -c1-78 | tr -d ' \n'; }

# One language: the texts to wait for are in the variables below, set
# before each call.
check_language() {
  local lang=$1 n=$2 home
  # The form says what it wants; a wrong entry is answered with what is needed.
  e2e_start "form$n" 80 25 LANG="$lang"
  e2e_wait_for "form$n" "$form_name"
  e2e_wait_for "form$n" "$form_address"
  e2e_type "form$n" "Al"
  e2e_keys "form$n" Enter
  e2e_type "form$n" "0A0B"
  e2e_keys "form$n" Enter
  e2e_wait_for "form$n" "$form_hint"
  e2e_stop "form$n"

  # The damaged mailbox: its chain is repaired, the record whose length runs
  # past the end of the file is skipped as incomplete with a notice that
  # leaves no window on the screen, and the file, holding nothing else, is
  # gone.
  home="$E2E_TMP/damaged-$n"
  damaged_home "$home"
  e2e_start "dmg$n" 80 25 LANG="$lang" CORVANEL_HOME="$home" CORVANEL_COM1=/nonexistent/tty
  e2e_wait_for "dmg$n" "$port_error" 15 # the start-up transfer ends at once
  e2e_keys "dmg$n" Enter
  e2e_wait_for "dmg$n" "$skipped"
  e2e_keys "dmg$n" Enter
  e2e_wait_gone "dmg$n" "$skipped"
  [[ -z $(text_area "dmg$n") ]] || { e2e_dump "dmg$n"; e2e_fail "$lang: a window stayed on the screen"; }
  for _ in $(seq 50); do [[ -f $home/12AB34CD.MMR ]] || break; sleep 0.1; done
  [[ ! -f $home/12AB34CD.MMR ]] || e2e_fail "$lang: the mailbox file was kept"

  # Help on the Mail menu explains the address book before TZR.LST exists.
  [[ ! -e $home/TZR.LST ]] || e2e_fail "$lang: TZR.LST should not exist yet"
  e2e_wait_gone "dmg$n" "$mail"
  e2e_keys "dmg$n" "$mail_key"
  e2e_wait_for "dmg$n" "$mail"
  e2e_keys "dmg$n" F1
  e2e_wait_for "dmg$n" "$help_title"
  e2e_keys "dmg$n" PageDown
  e2e_wait_for "dmg$n" "$book"
  e2e_cpu_idle "dmg$n"
  [[ -z $(find "$home" -iname 'TZR2.TMP') ]] || e2e_fail "$lang: help wrote TZR2.TMP"
  e2e_keys "dmg$n" Escape
  e2e_wait_gone "dmg$n" "$book"
  e2e_stop "dmg$n"
  [[ -z $(find "$home" -iname 'TZR2.TMP') ]] || e2e_fail "$lang: TZR2.TMP was left behind"
}

form_name="Your name (3 to 20 characters):"
form_address="Your network address (14 hex digits):"
form_hint="Needed: a name of 3 to 20 characters"
port_error="Modem port not available"
skipped="Incomplete message in a mailbox file (a piece was lost) - skipped"
mail="Collect mail"
mail_key=M-m
book="The address book is the file C:\\TZR.LST"
help_title=" Help "
check_language C en

form_name="Ihr Name (3 bis 20 Zeichen):"
form_address="Ihre Netzadresse (14 Hex-Ziffern):"
form_hint="Nötig sind ein Name mit 3 bis 20 Zeichen"
port_error="Modem-Anschluss nicht verfügbar"
skipped="Unvollständige Nachricht (ein Stück fehlt) - übersprungen"
mail="Post abholen"
mail_key=M-f
book="Das Adressbuch ist die Datei C:\\TZR.LST"
help_title=" Hilfe "
check_language de_DE.UTF-8 de
echo "texts_help: ok"
