#!/usr/bin/env bash
# A reader station set up from a shell, as a new user would: a simulated reader configured with
# `vq-uhf config`, its settings read back with `info --json`, and a tag read by the reader's
# device path and by a link to it. Quiet on success; on failure it says what and exits non-zero.
#   tests/cli/station.sh VQ_UHF VQ_UHF_SIM VERSION
set -euo pipefail
cli=$1
sim=$2
version=$3
work=$(mktemp -d)
sim_pid=
cleanup() {
    [[ -n $sim_pid ]] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "station: $*" >&2
    exit 1
}

[[ $("$cli" --version) == "vq-uhf $version" ]] || fail "vq-uhf --version: $("$cli" --version)"
[[ $("$sim" --version) == "vq-uhf-sim $version" ]] || fail "vq-uhf-sim --version: $("$sim" --version)"

# The simulator in a registry of its own, so that no real reader and no other test is touched.
export VQ_UHF_RUNTIME_DIR=$work/registry
"$sim" >"$work/sim.out" 2>&1 &
sim_pid=$!
for _ in $(seq 200); do # up to 10 s on a loaded machine
    grep -q 'serving COM' "$work/sim.out" && break
    kill -0 "$sim_pid" 2>/dev/null || break
    sleep 0.05
done
device=$(sed -n 's/^vq-uhf-sim: serving COM[0-9]* on //p' "$work/sim.out")
[[ -n $device ]] || fail "the simulator did not start: $(cat "$work/sim.out")"
ln -s "$device" "$work/reader"

# Set up: power, band and channels, scan time; every write done, the settings read back.
"$cli" --port "$device" config --power 10 --band eu --channels 3-12 --scan-time 20 \
    >"$work/config.out" 2>&1 || fail "config failed: $(cat "$work/config.out")"
for line in "power 10 dBm: done" "band EU, channels 3-12 (865.7 MHz to 867.5 MHz): done" \
    "scan time 20 x 100 ms: done" "Power:       10 dBm"; do
    grep -qxF "$line" "$work/config.out" || fail "config printed no '$line': $(cat "$work/config.out")"
done

# Read back through the link, as JSON.
info=$("$cli" --port "$work/reader" info --json) || fail "info --json failed"
for field in '"power":10' '"band":4' '"band_name":"EU"' '"min_channel":3' '"max_channel":12' \
    '"min_mhz":865.7' '"max_mhz":867.5' '"scan_time":20' '"baud":57600'; do
    [[ $info == *"$field"* ]] || fail "info --json lacks $field: $info"
done
[[ $info == '{'*'}' && $(wc -l <<<"$info") == 1 ]] || fail "info --json is not one object: $info"

# A tag read by the device path and by the link: the same TID.
epc=$("$cli" --port "$device" inventory --csv | awk -F, 'NR == 2 { print $3 }')
[[ $epc =~ ^[0-9A-F]+$ ]] || fail "inventory found no tag"
by_device=$("$cli" --port "$device" read --epc "$epc" --bank tid --addr 0 --words 6) ||
    fail "read by $device failed"
by_link=$("$cli" --port "$work/reader" read --epc "$epc" --bank tid --addr 0 --words 6) ||
    fail "read by the link failed"
[[ $by_device =~ ^[0-9A-F]{4}(\ [0-9A-F]{4}){5}$ ]] || fail "read gave '$by_device'"
[[ $by_link == "$by_device" ]] || fail "by the link '$by_link', by the device '$by_device'"
