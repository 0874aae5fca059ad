#!/bin/bash
# Tag events against the simulator's conveyor (`vq-uhf-sim --conveyor N --dwell MS --gap MS`):
# tags pass the reader one at a time, each once. One run of `vq-uhf inventory --follow --report
# events --format jsonl` checks that every tag gives exactly one `arrived` and then one
# `departed` (reason absent), in the order the tags passed (the simulator's --dump), and
# measures each departure against the tag's leaving: after its last read, and after the time
# the conveyor takes it out (first request + i*(dwell+gap) + dwell, the first request taken as
# the first arrival). A second run of the same conveyor with `--report reads` counts the lines a
# consumer gets then. Both as messages per tag-minute (a tag-minute: one tag in the field for a
# minute).
#
# usage: bench/reads/bench_conveyor.sh [BUILD_DIR [TAGS [DWELL_MS [GAP_MS [DEPART_AFTER_S]]]]]
#   defaults: build 50 2000 1000 5 (the figures of the issue: some 2.6 min per run, two runs)
# Exit status 1 when a tag did not give exactly one arrival then one departure.
set -euo pipefail

build=${1:-build}
tags=${2:-50}
dwell=${3:-2000}
gap=${4:-1000}
depart=${5:-5}
vq="$build/cli/vq-uhf"
sim="$build/sim/vq-uhf-sim"
for program in "$vq" "$sim"; do
    [[ -x $program ]] || { echo "bench_conveyor: $program not built" >&2; exit 2; }
done

work=$(mktemp -d)
export VQ_UHF_RUNTIME_DIR="$work/runtime"
mkdir -p "$VQ_UHF_RUNTIME_DIR"
sim_pid=
cleanup() {
    [[ -n $sim_pid ]] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

start_sim() {
    "$sim" --conveyor "$tags" --dwell "$dwell" --gap "$gap" --seed 5 --dump "$work/dump.jsonl" \
        >"$work/sim.out" 2>&1 &
    sim_pid=$!
    for _ in $(seq 100); do
        if grep -q "serving COM" "$work/sim.out"; then
            com=$(sed -n 's/.*serving COM\([0-9]*\).*/\1/p' "$work/sim.out")
            return
        fi
        sleep 0.05
    done
    echo "bench_conveyor: the simulator did not start" >&2
    exit 1
}

stop_sim() {
    kill -INT "$sim_pid"
    wait "$sim_pid" 2>/dev/null || true
    sim_pid=
}

# The whole conveyor, and time for the last tag to depart.
seconds=$(awk -v n="$tags" -v d="$dwell" -v g="$gap" -v a="$depart" \
    'BEGIN { printf "%.1f", n * (d + g) / 1000 + a + 2 }')
echo "conveyor: $tags tags, dwell $dwell ms, gap $gap ms; depart-after $depart s; runs of $seconds s"

start_sim
"$vq" inventory --port "$com" --follow --duration "$seconds" --report events \
    --depart-after "$depart" --format jsonl >"$work/events.jsonl" 2>"$work/events.err" || true
stop_sim
cp "$work/dump.jsonl" "$work/dump-events.jsonl"

start_sim
"$vq" inventory --port "$com" --follow --duration "$seconds" --format jsonl \
    >"$work/reads.jsonl" 2>"$work/reads.err" || true
stop_sim

python3 - "$work" "$tags" "$dwell" "$gap" "$depart" <<'PY'
import json, sys, re, statistics
from datetime import datetime

work, tags, dwell, gap, depart = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5])

def t(iso):
    return datetime.strptime(iso, "%Y-%m-%dT%H:%M:%S.%fZ").timestamp()

passed = [json.loads(l)["epc"] for l in open(f"{work}/dump-events.jsonl")]
events = [json.loads(l) for l in open(f"{work}/events.jsonl")]
by_tag = {}
for e in events:
    by_tag.setdefault(e["epc"], []).append(e)
arrival_order = [e["epc"] for e in events if e["event"] == "arrived"]
one_each = all(len(v) == 2 and v[0]["event"] == "arrived" and v[1]["event"] == "departed"
               for v in by_tag.values())
reasons = sorted({v[-1].get("reason", "") for v in by_tag.values()})
ok = one_each and arrival_order == passed and len(by_tag) == tags and reasons == ["absent"]

start = t(events[0]["time"]) if events else 0
after_last_read, after_leaving = [], []
for i, epc in enumerate(arrival_order):
    gone = by_tag[epc][-1]
    after_last_read.append(t(gone["time"]) - t(gone["last_seen"]))
    after_leaving.append(t(gone["time"]) - (start + (i * (dwell + gap) + dwell) / 1000))

def summary(path):
    # "... 12 rounds (1 failed), 96 reads, ..., 9.6 reads/s, 2 min 37 s, 0 reconnections"
    line = open(path).read()
    m = re.search(r"(\d+) rounds \((\d+) failed\), (\d+) reads, .*? reads/s, (.*?), \d+ reconnection", line)
    parts = dict((unit, float(n)) for n, unit in re.findall(r"([\d.]+) (h|min|s)\b", m.group(4)))
    elapsed = parts.get("h", 0) * 3600 + parts.get("min", 0) * 60 + parts.get("s", 0)
    return int(m.group(1)), int(m.group(2)), int(m.group(3)), elapsed

rounds, failed, reads_seen, elapsed = summary(f"{work}/events.err")
round_ms = elapsed / rounds * 1000
reads_lines = 0
round_times = {}
for line in open(f"{work}/reads.jsonl"):
    reads_lines += 1
    r = json.loads(line)
    round_times.setdefault(r["round"], t(r["time"]))
# The longest round seen: between two consecutive rounds that both read a tag (reads run).
gaps = [round_times[n + 1] - round_times[n] for n in round_times if n + 1 in round_times]
longest_round = max(gaps) if gaps else 0
tag_minutes = tags * dwell / 60000

def spread(xs):
    return f"min {min(xs):.3f} s, mean {statistics.mean(xs):.3f} s, max {max(xs):.3f} s"

print(f"tags passed (simulator's dump): {len(passed)}; tags with events: {len(by_tag)}")
print(f"exactly one arrived then one departed per tag: {'yes' if one_each else 'NO'}; "
      f"arrivals in the order passed: {'yes' if arrival_order == passed else 'NO'}; "
      f"departure reasons: {', '.join(reasons)}")
print(f"events run: {rounds} rounds ({failed} failed), {reads_seen} reads, a round {round_ms:.2f} ms on average")
print(f"longest round while a tag was in the field (reads run): {longest_round * 1000:.1f} ms")
print(f"departure after the tag's last read: {spread(after_last_read)} "
      f"(depart-after {depart:.3f} s; beyond it at most {max(after_last_read) - depart:.3f} s)")
print(f"departure after the conveyor took the tag out: {spread(after_leaving)}")
print(f"messages per tag-minute: events {len(events) / tag_minutes:.1f} ({len(events)} lines), "
      f"reads {reads_lines / tag_minutes:.0f} ({reads_lines} lines); "
      f"ratio 1 : {reads_lines / max(len(events), 1):.0f}")
sys.exit(0 if ok else 1)
PY
