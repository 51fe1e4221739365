#!/usr/bin/env bash
# `make run`: the radio-network simulator with the user's station and an echo
# station, and Corvanel on a demo home whose COM1 is the user's station.
#
#   tools/demo.sh [BUILD]        the demo (BUILD: the build folder, default build)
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

build=${1:-build}
demo="$build/demo"
home="$demo/home"
mkdir -p "$home"
[[ -f $home/TZR.CFG ]] || write_config "$home" "Demo User" "$user_address" 1

# The simulator picks a free port and says which one; its lines are read as
# they come, so Corvanel starts the moment the simulator is ready.
exec {sim_out}< <(exec "$build/corvanel-netsim" --modem "$user_address,port=0" \
  --echo "$echo_address" --log "$demo/netsim.log")
sim=$!
trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true' EXIT
url=""
while read -r -u "$sim_out" word address where _; do
  [[ $word == station && $address == "$user_address" ]] && url=$where
  [[ $word == ready ]] && break
done
[[ -n $url ]] || { echo "demo: the simulator did not start" >&2; exit 1; }

CORVANEL_HOME="$(cd "$home" && pwd)" CORVANEL_COM1="$url" "$build/corvanel"
echo "The simulator ran your station $user_address on $url"
echo "and the echo station $echo_address; its log: $demo/netsim.log"
