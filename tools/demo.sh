#!/usr/bin/env bash
# `make run`: the radio-network simulator with the user's station and an echo
# station, and Corvanel on a demo home whose COM1 is the user's station, with
# a letter that says what to try (in German when the locale says so) and the
# echo station in the address book.
# `make run-gateway`: the simulator's gateway station on the demo home's
# gateway directory and an echo station, and Corvanel in gateway mode.
#
#   tools/demo.sh [BUILD [DEMO]] the demo (BUILD: the build folder, default build;
#                                DEMO: its folder, default $CORVANEL_DEMO or BUILD/demo)
#   tools/demo.sh --gateway [BUILD [DEMO]]  the gateway demo
#   tools/demo.sh --write-config HOME NAME ADDRESS COMPORT
#                                only writes HOME/TZR.CFG for that identity and port
set -euo pipefail

user_address=0A0B0C12AB34CD
echo_address=0D0E0F56CD78EF

# The 122-byte settings record with the defaults, the identity and the port;
# its check byte makes the XOR of all bytes 55h.
write_config() {
  local home=$1 name=$2 address=$3 port=$4
  mkdir -p "$home"
  python3 - "$home/TZR.CFG" "$name" "$address" "$port" <<'EOF'
import struct, sys
path, name, address, port = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
on, off = struct.pack("<h", -1), struct.pack("<h", 0)
colours = [1, 7, 2, 0, 7, 0, 0, 7, 0, 0]
rec = b"V1.10" + bytes([26, 85])
rec += on + off + on + bytes([5, port]) + on + on
rec += b"LPT1".ljust(12) + b"TXT" + b"C:\\".ljust(32)
rec += b"".join(struct.pack("<H", colours[2 * k] * 256 + colours[2 * k + 1]) for k in range(5))
rec += bytes([24, 0]) + name.encode("cp437").ljust(20) + address.encode("ascii").ljust(20)
rec += struct.pack("<i", 0)
check = 0
for b in rec:
    check ^= b
rec = rec[:6] + bytes([check]) + rec[7:]  # with the placeholder 85, the XOR becomes 85
assert len(rec) == 122
open(path, "wb").write(rec)
EOF
}

if [[ ${1:-} == --write-config ]]; then
  shift
  write_config "$@"
  exit 0
fi
mode=modem
if [[ ${1:-} == --gateway ]]; then
  mode=gateway
  shift
fi

build=${1:-build}
demo=${2:-${CORVANEL_DEMO:-$build/demo}} # the tests give their own

# Starts the simulator with the stations given; it picks free ports and says
# which (kept in netsim.ready). Its lines are read as they come, so Corvanel
# starts the moment the simulator is ready.
start_simulator() {
  exec {sim_out}< <(exec "$build/corvanel-netsim" "$@" --echo "$echo_address" \
    --log "$demo/netsim.log")
  sim=$!
  trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true' EXIT
  : >"$demo/netsim.ready"
  local line
  while read -r -u "$sim_out" line; do
    echo "$line" >>"$demo/netsim.ready"
    [[ $line == ready ]] && return 0
  done
  echo "demo: the simulator did not start" >&2
  exit 1
}

# The language as Corvanel chooses it: the first of these variables that is set.
lang=${LC_ALL:-${LC_MESSAGES:-${LANG:-}}}
if [[ $lang == de* ]]; then
  letter=WELCOME-D.TXT gateway_letter=GATEWAY-D.TXT echo_name=Echo-Station
else
  letter=WELCOME-E.TXT gateway_letter=GATEWAY-E.TXT echo_name="Echo station"
fi

if [[ $mode == gateway ]]; then
  # Gateway mode: no modem port; TZR names the gateway directory, which the
  # simulator's gateway station serves with the user's address.
  home="$demo/gateway-home"
  mkdir -p "$home/VEXA"
  home=$(cd "$home" && pwd)
  [[ -f $home/VEXA/TZR.CFG ]] || write_config "$home/VEXA" "Demo User" "$user_address" 0
  [[ -f $home/LETTER.TXT ]] || cp "$(dirname "$0")/demo/$gateway_letter" "$home/LETTER.TXT"
  start_simulator --gateway "$user_address,dir=$home/VEXA"
  CORVANEL_HOME="$home" TZR='C:\VEXA' "$build/corvanel" 'C:\LETTER.TXT'
  echo "The simulator ran the gateway station $user_address on $home/VEXA"
  echo "and the echo station $echo_address; its log: $demo/netsim.log"
  exit
fi

home="$demo/home"
mkdir -p "$home/LETTERS"
[[ -f $home/TZR.CFG ]] || write_config "$home" "Demo User" "$user_address" 1

[[ -f $home/LETTERS/WELCOME.TXT ]] || cp "$(dirname "$0")/demo/$letter" "$home/LETTERS/WELCOME.TXT"
[[ -f $home/TZR.LST ]] || printf '%s,%s\r\n' "$echo_name" "$echo_address" >"$home/TZR.LST"

start_simulator --modem "$user_address,port=0"
url=$(awk -v a="$user_address" '$1 == "station" && $2 == a { print $3 }' "$demo/netsim.ready")
[[ -n $url ]] || { echo "demo: the simulator gave no port" >&2; exit 1; }

CORVANEL_HOME="$(cd "$home" && pwd)" CORVANEL_COM1="$url" "$build/corvanel" 'C:\LETTERS\WELCOME.TXT'
echo "The simulator ran your station $user_address on $url"
echo "and the echo station $echo_address; its log: $demo/netsim.log"
