#!/usr/bin/env bash
# `vq-uhf llrp` on the simulator against code we did not write: llrpjs runs its README's
# client flow and must get every simulated tag; Wireshark's LLRP dissector (tshark) decodes a
# capture of the whole conversation without a malformed or error mark.
# Usage: llrp_interop.sh VQ_UHF VQ_UHF_SIM TESTS_LLRP_DIR
# Exit 77 (skipped) when node, llrpjs or tshark is missing: scripts/setup installs them.
set -uo pipefail
vq_uhf=$1 sim=$2 dir=$3

for tool in node tshark; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing (scripts/setup installs it)"; exit 77; }
done
[[ -d $dir/node_modules/llrpjs ]] || { echo "skipped: llrpjs is missing (scripts/setup installs it)"; exit 77; }

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export VQ_UHF_RUNTIME_DIR=$work/registry
mkdir -p "$VQ_UHF_RUNTIME_DIR"

"$sim" --tags 40 --seed 31 --line-rate --dump "$work/tags.jsonl" >"$work/sim.out" 2>&1 &
sim_pid=$!
pids+=("$sim_pid")
for _ in $(seq 50); do grep -q serving "$work/sim.out" && break; sleep 0.1; done
com=$(sed -n 's/.*serving COM\([0-9]*\).*/\1/p' "$work/sim.out")
[[ -n $com ]] || { echo "the simulator did not come up"; cat "$work/sim.out"; exit 1; }

# The EPCs llrpjs must get: those our own inventory sees (checked against the simulator's dump
# at the end), taken before the server holds the port.
"$vq_uhf" inventory --port "$com" --rounds 3 --format csv 2>/dev/null | cut -d, -f3 |
  grep -E '^[0-9A-F]+$' | sort -u >"$work/inventory.txt"

"$vq_uhf" llrp --port "$com" --listen 127.0.0.1:0 2>"$work/llrp.err" &
llrp_pid=$!
pids+=("$llrp_pid")
for _ in $(seq 50); do grep -q 'on 127.0.0.1:' "$work/llrp.err" && break; sleep 0.1; done
port=$(sed -n 's/.* on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/llrp.err")
[[ -n $port ]] || { echo "vq-uhf llrp did not come up"; cat "$work/llrp.err"; exit 1; }

# Capture on the loopback; without the right to capture the check cannot run.
tshark -i lo -f "tcp port $port" -w "$work/llrp.pcapng" -q 2>"$work/tshark.err" &
tshark_pid=$!
pids+=("$tshark_pid")
for _ in $(seq 50); do grep -q 'Capturing on' "$work/tshark.err" && break; sleep 0.1; done
if ! grep -q 'Capturing on' "$work/tshark.err"; then
  echo "skipped: tshark cannot capture on lo here:"; cat "$work/tshark.err"; exit 77
fi


status=0
NODE_PATH=$dir/node_modules node "$dir/llrpjs_flow.js" "$port" "$work/inventory.txt" || status=1

# A client of our own sends an ADD_ROSPEC whose ROSpec runs past the message's end: the
# dissector must mark that one (so the check below can fail), and our answer must be clean.
exec 3<>"/dev/tcp/127.0.0.1/$port"
printf '\x04\x14\x00\x00\x00\x0e\x00\x00\x00\x07\x00\xb1\x00\x09' >&3
timeout 2 head -c 1 <&3 >/dev/null # the connection event, at least
sleep 0.5
exec 3>&-

sleep 0.5
kill "$tshark_pid"; wait "$tshark_pid" 2>/dev/null
kill "$llrp_pid"; wait "$llrp_pid" 2>/dev/null
kill "$sim_pid"; wait "$sim_pid" 2>/dev/null
cat "$work/llrp.err"

# Every tag the simulator had is among those inventoried (and so those llrpjs had to get).
grep -o '"epc":"[0-9A-Fa-f]*"' "$work/tags.jsonl" | cut -d'"' -f4 | tr a-f A-F | sort -u >"$work/field.txt"
if ! diff -q "$work/field.txt" "$work/inventory.txt" >/dev/null; then
  echo "the inventory did not see the simulator's $(wc -l <"$work/field.txt") tags:"
  diff "$work/field.txt" "$work/inventory.txt" | head
  status=1
fi
echo "simulated tags: $(wc -l <"$work/field.txt")"

decode=(tshark -r "$work/llrp.pcapng" -d "tcp.port==$port,llrp")
frames=$("${decode[@]}" -Y llrp 2>/dev/null | wc -l)
types=$("${decode[@]}" -Y llrp -T fields -e llrp.type 2>/dev/null | tr ',' '\n' | sort -u | tr '\n' ' ')
marked='(_ws.malformed || _ws.expert.severity >= error)'
# A filter tshark could not compile would find nothing: its exit status is checked.
if ! bad=$("${decode[@]}" -Y "tcp.srcport == $port && $marked" 2>"$work/filter.err"); then
  echo "tshark could not run the check:"; cat "$work/filter.err"; status=1
fi
client_marked=$("${decode[@]}" -Y "tcp.dstport == $port && $marked" 2>/dev/null | wc -l)
echo "tshark: the broken ADD_ROSPEC of the test marked in $client_marked frame(s)"
if ((client_marked == 0)); then
  echo "tshark did not mark the broken message: the check would not see a fault"; status=1
fi
echo "tshark: $frames frames with LLRP messages, types $types"
if ((frames == 0)); then
  echo "tshark found no LLRP messages in the capture"; status=1
fi
if [[ -n $bad ]]; then
  echo "tshark marks frames as malformed or in error:"; echo "$bad" | head -20
  "${decode[@]}" -V -Y "tcp.srcport == $port && $marked" 2>/dev/null | head -80
  status=1
fi
exit $status
