#!/bin/bash
# Reads per second that reach standard output through `vq-uhf inventory --follow --format jsonl`
# (piped into a reader of the lines), against the simulator as fast as its pseudo-terminal goes
# and at the pace of a 57600 bit/s line (--line-rate), each as a ratio to the same inventory run
# with --rounds and its output thrown away. The ratio is the share of the reader's pace the JSON
# output keeps; the target is 0.95 or more. The last two columns: the JSON output into /dev/null,
# without the process reading the pipe (on a small machine at pseudo-terminal speed, that
# process competes with the simulator and vq-uhf for the CPU).
#
# usage: bench/reads/bench_follow.sh [BUILD_DIR [SECONDS [TAGS]]]
#   BUILD_DIR  the build tree (default: build)   SECONDS  per run (default 10)
#   TAGS       tags in the simulated field (default 50)
# PAIRS=n in the environment: runs of each kind (default 3).
set -euo pipefail

build=${1:-build}
seconds=${2:-10}
tags=${3:-50}
vq="$build/cli/vq-uhf"
sim="$build/sim/vq-uhf-sim"
for program in "$vq" "$sim"; do
    [[ -x $program ]] || { echo "bench_follow: $program not built" >&2; exit 2; }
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

now() { date +%s.%N; }

# Starts the simulator with the given options and sets com to its number.
start_sim() {
    "$sim" --tags "$tags" --seed 7 "$@" >"$work/sim.out" 2>&1 &
    sim_pid=$!
    for _ in $(seq 100); do
        if grep -q "serving COM" "$work/sim.out"; then
            com=$(sed -n 's/.*serving COM\([0-9]*\).*/\1/p' "$work/sim.out")
            return
        fi
        sleep 0.05
    done
    echo "bench_follow: the simulator did not start" >&2
    exit 1
}

stop_sim() {
    kill "$sim_pid"
    wait "$sim_pid" 2>/dev/null || true
    sim_pid=
}

# Reads per second of `--rounds N` with the output thrown away.
rounds_rate() {
    local rounds=$1 start end
    start=$(now)
    # A round that fails on a loaded machine still counts its tags here: the ratio errs low.
    "$vq" inventory --port "$com" --rounds "$rounds" >/dev/null 2>>"$work/failures" || true
    end=$(now)
    awk -v n="$rounds" -v k="$tags" -v a="$start" -v b="$end" 'BEGIN{printf "%.1f", n*k/(b-a)}'
}

# Reads per second reaching a pipe through --follow --format jsonl in `seconds`, ended by
# SIGINT; checks that the summary came.
follow_rate() {
    local start end pid lines
    rm -f "$work/lines"
    start=$(now)
    "$vq" inventory --port "$com" --follow --format jsonl 2>"$work/summary" \
        > >(grep -c '"epc"' >"$work/lines") &
    pid=$!
    sleep "$seconds"
    kill -INT "$pid"
    wait "$pid" || true
    end=$(now)
    for _ in $(seq 100); do
        [[ -s $work/lines ]] && break
        sleep 0.05
    done
    lines=$(cat "$work/lines")
    grep -q "reads/s" "$work/summary" || { echo "bench_follow: no summary line" >&2; exit 1; }
    awk -v n="$lines" -v a="$start" -v b="$end" 'BEGIN{printf "%.1f", n/(b-a)}'
}

# The same into /dev/null: what the JSON output costs without a second process on the CPU. The
# reads are those of the summary line.
follow_null_rate() {
    local start end pid reads
    start=$(now)
    "$vq" inventory --port "$com" --follow --format jsonl 2>"$work/summary" >/dev/null &
    pid=$!
    sleep "$seconds"
    kill -INT "$pid"
    wait "$pid" || true
    end=$(now)
    reads=$(sed -n 's/.* \([0-9]*\) reads, .*/\1/p' "$work/summary")
    [[ -n $reads ]] || { echo "bench_follow: no summary line" >&2; exit 1; }
    awk -v n="$reads" -v a="$start" -v b="$end" 'BEGIN{printf "%.1f", n/(b-a)}'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The machine is shared: the two runs alternate, each pair on the same conditions as far as
# can be had, the baseline as many rounds as the follow run just managed; medians of `pairs`.
pairs=${PAIRS:-3}
printf "%-24s %14s %14s %7s %11s %14s %7s\n" "line" "rounds reads/s" "jsonl reads/s" "ratio" \
    "pair ratios" "jsonl>/dev/null" "ratio"
for mode in pty line-rate; do
    if [[ $mode == pty ]]; then start_sim; else start_sim --line-rate; fi
    : >"$work/base"
    : >"$work/follow"
    : >"$work/null"
    for _ in $(seq "$pairs"); do
        follow_null_rate >>"$work/null"
        echo >>"$work/null"
        f=$(follow_rate)
        echo "$f" >>"$work/follow"
        rounds=$(awk -v f="$f" -v s="$seconds" -v k="$tags" 'BEGIN{n=int(f*s/k); print n<1?1:(n>100000?100000:n)}')
        rounds_rate "$rounds" >>"$work/base"
        echo >>"$work/base"
    done
    base=$(median <"$work/base")
    follow=$(median <"$work/follow")
    null=$(median <"$work/null")
    spread=$(paste "$work/follow" "$work/base" | awk '{ r = $1 / $2; lo = NR == 1 || r < lo ? r : lo; hi = r > hi ? r : hi } END { printf "%.2f-%.2f", lo, hi }')
    stop_sim
    label=$([[ $mode == pty ]] && echo "pseudo-terminal" || echo "57600 bit/s (line rate)")
    awk -v l="$label" -v b="$base" -v f="$follow" -v p="$spread" -v z="$null" \
        'BEGIN{printf "%-24s %14.1f %14.1f %7.3f %11s %14.1f %7.3f\n", l, b, f, f/b, p, z, z/b}'
done
[[ -s $work/failures ]] && echo "failed rounds of the --rounds runs: $(grep -c 'failed' "$work/failures")"
echo "($tags tags in the field, ${seconds} s per run, medians of $pairs pairs; load: $(cut -d' ' -f1-3 /proc/loadavg))"
