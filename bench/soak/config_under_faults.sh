#!/usr/bin/env bash
# `vq-uhf config` with every setting, against simulators that spoil a share of their answers:
# in how many runs a write's answer was lost (the reader then looked for at both values), the
# settings were read back, and the reader answers where the read-back says it is. Prints the
# figures; the last must stay 0.
#   bench/soak/config_under_faults.sh VQ_UHF VQ_UHF_SIM [RUNS (20)] [FAULT_RATE (0.3)]
set -uo pipefail
cli=$1 sim=$2 runs=${3:-20} rate=${4:-0.3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VQ_UHF_RUNTIME_DIR=$work/registry
probed=0 readBack=0 agree=0 wrong=0
for seed in $(seq 1 "$runs"); do
    "$sim" --fault-rate "$rate" --seed "$seed" >"$work/sim.out" 2>&1 &
    sim_pid=$!
    for _ in $(seq 100); do grep -q 'serving COM' "$work/sim.out" && break; sleep 0.05; done
    com=$(grep -o 'COM[0-9]*' "$work/sim.out" | tr -d COM)
    out=$(timeout 120 "$cli" config --port "$com" --new-address 05 --power 20 --band us \
        --channels 4-40 --new-baud 115200 --scan-time 20 --json 2>/dev/null)
    grep -q '"possible"' <<<"$out" && probed=$((probed + 1))
    address=$(grep -oE '"settings":\{"port":[0-9]+,"address":[0-9]+' <<<"$out" | grep -oE '[0-9]+$')
    baud=$(grep -oE '"baud":[0-9]+\}\}' <<<"$out" | grep -oE '[0-9]+')
    if [[ -n $address && -n $baud ]]; then
        readBack=$((readBack + 1))
        # Asked afresh, a few times, for the line spoils these answers too.
        answered=0
        for _ in 1 2 3 4 5 6; do
            if timeout 20 "$cli" info --port "$com" --baud "$baud" \
                --address "$(printf '%02X' "$address")" >/dev/null 2>&1; then
                answered=1
                break
            fi
        done
        if ((answered)); then agree=$((agree + 1)); else wrong=$((wrong + 1)); fi
    fi
    kill "$sim_pid"
    wait "$sim_pid" 2>/dev/null
done
echo "runs: $runs at fault rate $rate"
echo "runs with an address or rate answer lost (probed): $probed"
echo "runs with the settings read back: $readBack"
echo "  the reader answers at the address and rate read back: $agree"
echo "  the reader does not answer there: $wrong"
