#!/usr/bin/env bash
# The carrier is lost at a packet boundary of a file's last packet, and the
# modem says so verbosely (CR LF NO CARRIER CR LF) while line noise comes
# before every packet: the item is neither logged nor marked, and the next
# run sends it whole, so the echo station's copy comes back complete. Once
# the loss comes right behind the last packet, once right before it.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/modem_env.bash"

# A file of 600 bytes travels as a packet of 490 bytes and a last one of 199.
lost_at() {
  echo_network "drop-carrier-after=$1,no-carrier=verbose,noise-between=1"
  # Built in a variable: "| head -c" would end the loop with SIGPIPE.
  local text
  text=$(for i in $(seq 12); do printf 'line %02d of a letter that needs two packets to travel ...\r\n' "$i"; done)
  printf '%s' "${text:0:600}" >"$home/OUT/LONG.TXT"
  job="$E,C:\\OUT\\LONG.TXT"
  printf '%s\r\n' "$job" >"$home/TZR.JOB"

  e2e_start b1 80 25 LANG=C CORVANEL_HOME="$home" CORVANEL_COM1="$NETSIM_URL_0A0B0C12AB34CD" -- /B
  [[ $(e2e_wait_exit b1 60) == 2 ]] || e2e_fail "$1: the first batch run did not end with 2 (link lost, items queued)"
  grep -q "fault: carrier drops after $1 bytes" "$NETSIM_LOG" || e2e_fail "$1: the carrier did not drop"
  [[ $(tr -d '\r' <"$home/TZR.JOB") == "$job" ]] || e2e_fail "$1: the job line changed: $(cat -v "$home/TZR.JOB")"
  if [[ -e $home/TZR.LOG ]] && grep -q ",$A,$E,S " "$home/TZR.LOG"; then
    e2e_fail "$1: the lost item was logged: $(cat -v "$home/TZR.LOG")"
  fi

  e2e_start b2 80 25 LANG=C CORVANEL_HOME="$home" CORVANEL_COM1="$NETSIM_URL_0A0B0C12AB34CD" -- /B
  [[ $(e2e_wait_exit b2 60) == 0 ]] || e2e_fail "$1: the second batch run did not end with 0"
  cmp "$home/OUT/LONG.TXT" "$home/LONG.TXT" || e2e_fail "$1: the file did not come back whole"
  [[ ! -e $home/TZR.JOB ]] || e2e_fail "$1: the job file was left: $(cat -v "$home/TZR.JOB")"
  log=$(tr -d '\r' <"$home/TZR.LOG")
  [[ $(grep -c ",$A,$E,S " <<<"$log") == 1 ]] || e2e_fail "$1: not one send line in the log: $log"
  grep -q ",$E,$A,R$" <<<"$log" || e2e_fail "$1: no receive line in the log: $log"
  (($(netsim_log_count "line noise before the packet") >= 2)) || e2e_fail "$1: no noise before the packets"

  e2e_stop
  kill "${NETSIM_PIDS[-1]}"
  wait "${NETSIM_PIDS[-1]}" 2>/dev/null || true
  rm -rf "$home"
}

# Behind the last packet: the echo station has the whole file (and sends it
# back at once), but the sender cannot know that it went out; it goes again.
lost_at 689
# Before the last packet: the file never reached the echo station.
lost_at 490
echo "transfer_carrier: ok"
