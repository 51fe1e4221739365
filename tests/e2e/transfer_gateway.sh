#!/usr/bin/env bash
# Without a modem port, with TZR naming a gateway directory: Collect mail lists
# the files that the gateway left there (not its own job, log and id files) and
# loads one; after quitting, the next start finds nothing new. Send queues the
# file in VEXA.JOB without its drive, and refuses a file on another drive.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

A=0A0B0C12AB34CD
E=0D0E0F56CD78EF
home="$E2E_TMP/home"
gw="$home/VEXA"
other="$E2E_TMP/drive-d"
mkdir -p "$gw" "$other"
printf 'news from the gateway\r\n' >"$gw/NEWS.TXT"
printf 'x\r\n' >"$gw/VEXA.LOG"
printf 'x\r\n' >"$gw/VEXA.JOB"
printf 'x\r\n' >"$gw/OLD.MMR"
printf 'elsewhere\r\n' >"$other/FAR.TXT"
touch -d '2024-01-01 12:00' "$gw"/*

run() { e2e_start "$1" 80 25 LANG=C CORVANEL_HOME="$home" TZR='C:\VEXA' CORVANEL_DRIVE_D="$other"; }

# The first start asks for the identity; no port is set, so the start-up
# step has nothing to do.
run g
e2e_wait_for g "Your name"
e2e_type g "Erika Muster"
e2e_keys g Enter
e2e_type g "$A"
e2e_keys g Enter
e2e_wait_for g "1  1 Ins"
e2e_keys g M-m
e2e_wait_for g "Collect mail"
e2e_keys g c
e2e_wait_for g "New files - Enter loads one:"
screen=$(e2e_screen g)
for name in VEXA.LOG VEXA.JOB OLD.MMR; do
  [[ $screen != *"$name"* ]] || e2e_fail "$name is listed as new"
done
e2e_wait_for g 'NEWS.TXT'
e2e_keys g Enter # the highlight starts on the first file
e2e_wait_for g "news from the gateway"

# A file on drive D: is refused; one in the gateway directory is queued.
e2e_keys g F9
e2e_wait_for g "Send file:"
e2e_type g 'D:\FAR.TXT'
e2e_keys g Enter
e2e_wait_for g "In gateway mode only files on the gateway directory's drive can be sent"
e2e_keys g Enter
e2e_wait_gone g "In gateway mode only files"
[[ ! -e $gw/VEXA.JOB || $(tr -d '\r\n' <"$gw/VEXA.JOB") == x ]] || e2e_fail "something was queued"
e2e_keys g F9
e2e_wait_for g "Send file:"
e2e_type g 'C:\VEXA\NEWS.TXT'
e2e_keys g Enter
e2e_wait_for g "Send another file as well?"
e2e_keys g Enter
e2e_wait_for g "Network address:"
e2e_type g "${E,,}>ab"
e2e_keys g Enter
e2e_wait_gone g "Network address:"
e2e_wait_for g "1  1 Ins"
[[ $(tr -d '\r' <"$gw/VEXA.JOB") == $'x\n'"$E>AB,\\VEXA\\NEWS.TXT" ]] ||
  e2e_fail "VEXA.JOB holds: $(cat -v "$gw/VEXA.JOB")"
e2e_keys g M-q
[[ $(e2e_wait_exit g) == 0 ]] || e2e_fail "quit did not end with 0"

# The newest time seen was stored: nothing is new at the next start, also
# not the settings file that quit has just written into the gateway directory.
run h
e2e_wait_for h "1  1 Ins"
e2e_keys h M-m
e2e_wait_for h "Collect mail"
e2e_keys h c
e2e_wait_for h "No new mail"
e2e_keys h Enter
e2e_wait_gone h "No new mail"
e2e_keys h M-q
[[ $(e2e_wait_exit h) == 0 ]] || e2e_fail "quit did not end with 0"
echo "transfer_gateway: ok"
