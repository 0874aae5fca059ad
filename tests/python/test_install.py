"""The package as pip installs it (pyproject.toml), offline, and its version."""

import os
import re
import shutil
import subprocess
import sys

import vq_uhf

from conftest import SOURCE

TAG_1 = "300833B2DDD9014000000001"


def test_pip_installs_a_typed_package_that_works(sim, tmp_path):
    # A copy: a build in place leaves build/ and *.egg-info in the source tree.
    source = tmp_path / "source"
    shutil.copytree(SOURCE / "python", source, ignore=shutil.ignore_patterns("__pycache__"))
    target = tmp_path / "site"
    run = subprocess.run(
        [sys.executable, "-m", "pip", "install", "--quiet", "--no-index", "--no-build-isolation",
         "--no-cache-dir", "--disable-pip-version-check", "--target", str(target), str(source)],
        capture_output=True, text=True)
    assert run.returncode == 0, run.stdout + run.stderr
    assert (target / "vq_uhf" / "py.typed").is_file()

    code = (
        "import importlib.metadata, sys, vq_uhf\n"
        "with vq_uhf.open(int(sys.argv[1])) as reader:\n"
        "    print(vq_uhf.__file__)\n"
        "    print(importlib.metadata.version('vq-uhf'))\n"
        "    print(' '.join(sorted(t.epc for t in reader.inventory())))\n"
    )
    env = dict(os.environ, PYTHONPATH=str(target))
    out = subprocess.run([sys.executable, "-c", code, str(sim.com)], env=env,
                         capture_output=True, text=True, check=True).stdout.splitlines()
    assert out[0].startswith(str(target))
    assert out[1] == vq_uhf.__version__
    assert TAG_1 in out[2].split()


def test_the_version_is_the_projects():
    cmake = (SOURCE / "CMakeLists.txt").read_text()
    assert re.search(r"project\(vq-uhf VERSION ([0-9.]+)", cmake).group(1) == vq_uhf.__version__
