"""A simulated reader for each test, in a registry directory of its own.

CTest names the library and the simulator (VQ_UHF_LIBRARY, VQ_UHF_SIM); run by hand from the
source tree they default to those of build/.
"""

import json
import os
import re
import select
import subprocess
import time
from pathlib import Path

import pytest

SOURCE = Path(__file__).resolve().parents[2]
os.environ.setdefault("VQ_UHF_LIBRARY", str(SOURCE / "build/driver/libvq-uhfusbr.so"))
SIM = os.environ.get("VQ_UHF_SIM", str(SOURCE / "build/sim/vq-uhf-sim"))

# The field of most tests: one plain tag, one with passwords, one 6B tag, on the US band.
SCENARIO = {
    "reader": {"address": 0, "version": [3, 1], "band": 2, "min_channel": 4, "max_channel": 40,
               "power": 20, "scan_time": 10},
    "gen2": [
        {"epc": "300833B2DDD9014000000001", "tid": "E2801105200074A1B2C3D4E5",
         "user": "00" * 16},
        {"epc": "300833B2DDD9014000000002", "tid": "E2806894200050A3C7E19B42",
         "user": "00" * 16, "access_password": "12345678", "kill_password": "87654321"},
    ],
    "iso6b": [{"id": "E0040100A1B2C3D4", "memory": "E0040100A1B2C3D4" + "00" * 8}],
}


class Simulator:
    def __init__(self, proc, com, pty):
        self.proc = proc
        self.com = com
        self.pty = pty

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(timeout=10)


@pytest.fixture
def start_sim(tmp_path, monkeypatch):
    """start_sim(scenario=None, *args) -> Simulator, stopped at the end of the test."""
    registry = tmp_path / "registry"
    registry.mkdir(mode=0o700)  # the driver refuses a registry others may write
    # The driver reads the registry directory from the environment at every look-up.
    monkeypatch.setenv("VQ_UHF_RUNTIME_DIR", str(registry))
    started = []

    def start(scenario=SCENARIO, *args):
        argv = [SIM, *args]
        if scenario is not None:
            path = tmp_path / f"scenario{len(started)}.json"
            path.write_text(json.dumps(scenario))
            argv += ["--scenario", str(path)]
        proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        sim = Simulator(proc, 0, "")
        started.append(sim)
        seen = b""
        deadline = time.monotonic() + 10
        while b"\n" not in seen:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([proc.stdout], [], [], left)[0]:
                break
            chunk = os.read(proc.stdout.fileno(), 512)
            if not chunk:
                break
            seen += chunk
        m = re.match(rb"vq-uhf-sim: serving COM(\d+) on (\S+)\n", seen)
        if not m:
            raise RuntimeError(f"vq-uhf-sim did not start: {seen!r}")
        sim.com, sim.pty = int(m.group(1)), m.group(2).decode()
        return sim

    yield start
    for sim in started:
        sim.stop()


@pytest.fixture
def sim(start_sim):
    return start_sim()
