#!/bin/bash
# Reads per second that reach standard output through `vq-uhf inventory --follow --format jsonl`
# (piped into a reader of the lines), against the simulator as fast as its pseudo-terminal goes
# and at the pace of a 57600 bit/s line (--line-rate), each as a ratio to the same inventory run
# with --rounds and its output thrown away. The ratio is the share of the reader's pace the JSON
# output keeps; the target is 0.95 or more.
#
# usage: bench/reads/bench_follow.sh [BUILD_DIR [SECONDS [TAGS]]]
#   BUILD_DIR  the build tree (default: build)   SECONDS  per run (default 10)
#   TAGS       tags in the simulated field (default 50)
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

# Reads per second of `--rounds N` with the output thrown away, N chosen to take about
# `seconds`.
rounds_rate() {
    local start end rounds=20
    start=$(now)
    "$vq" inventory --port "$com" --rounds "$rounds" >/dev/null
    end=$(now)
    rounds=$(awk -v r="$rounds" -v s="$seconds" -v t="$(awk -v a="$start" -v b="$end" 'BEGIN{print b-a}')" \
        'BEGIN{n=int(r*s/t); print n<1?1:n}')
    start=$(now)
    "$vq" inventory --port "$com" --rounds "$rounds" >/dev/null
    end=$(now)
    awk -v n="$rounds" -v k="$tags" -v a="$start" -v b="$end" 'BEGIN{printf "%.1f", n*k/(b-a)}'
}

# Reads per second reaching a pipe through --follow --format jsonl in `seconds`, ended by
# SIGINT; checks that the reads all arrived as JSON lines and the summary came.
follow_rate() {
    local start end pid lines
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

printf "%-22s %14s %14s %8s\n" "line" "rounds reads/s" "jsonl reads/s" "ratio"
for mode in pty line-rate; do
    if [[ $mode == pty ]]; then start_sim; else start_sim --line-rate; fi
    base=$(rounds_rate)
    follow=$(follow_rate)
    stop_sim
    label=$([[ $mode == pty ]] && echo "pseudo-terminal" || echo "57600 bit/s (line rate)")
    awk -v l="$label" -v b="$base" -v f="$follow" \
        'BEGIN{printf "%-22s %14.1f %14.1f %8.3f\n", l, b, f, f/b}'
done
echo "($tags tags in the field, ${seconds} s per run)"
