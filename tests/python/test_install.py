"""The package as pip installs it (pyproject.toml), offline, its type hints, and its version."""

import os
import re
import shutil
import subprocess
import sys

import pytest

import vq_uhf

from conftest import SOURCE

TAG_1 = "300833B2DDD9014000000001"



@pytest.fixture(scope="module")
def mypy(tmp_path_factory):
    """mypy --strict, with a cache of this module's runs only (the standard library's stubs
    are read once)."""
    cache = tmp_path_factory.mktemp("mypy-cache")
    return [sys.executable, "-m", "mypy", "--strict", "--cache-dir", str(cache)]

# A script with one fault that only the hints show: Tag.pc is None until it is read.
SCRIPT = '''import vq_uhf


def first_pc(reader: vq_uhf.Reader) -> int:
    return reader.inventory(pc=True)[0].pc


def written(port: str, epc: str) -> bool:
    try:
        with vq_uhf.open(port) as reader:
            reader.write_epc(epc, target=reader.inventory()[0])
    except vq_uhf.TagError as e:
        return e.tag_error == 0x04
    return True
'''


def test_pip_installs_a_typed_package_that_works(sim, tmp_path, mypy):
    # As docs/python.md says: a virtual environment that sees Debian's setuptools and wheel.
    # From a copy: a build in place leaves build/ and *.egg-info in the source tree.
    source = tmp_path / "source"
    shutil.copytree(SOURCE / "python", source, ignore=shutil.ignore_patterns("__pycache__"))
    venv = tmp_path / "venv"
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", str(venv)],
                   check=True)
    python = str(venv / "bin" / "python")
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    run = subprocess.run(
        [python, "-m", "pip", "install", "--quiet", "--no-index", "--no-build-isolation",
         "--no-cache-dir", "--disable-pip-version-check", str(source)],
        env=env, capture_output=True, text=True)
    assert run.returncode == 0, run.stdout + run.stderr

    code = (
        "import importlib.metadata, sys, vq_uhf\n"
        "with vq_uhf.open(int(sys.argv[1])) as reader:\n"
        "    print(vq_uhf.__file__)\n"
        "    print(importlib.metadata.version('vq-uhf'))\n"
        "    print(' '.join(sorted(t.epc for t in reader.inventory())))\n"
    )
    out = subprocess.run([python, "-c", code, str(sim.com)], env=env, capture_output=True,
                         text=True, check=True).stdout.splitlines()
    assert out[0].startswith(str(venv))
    assert out[1] == vq_uhf.__version__
    assert TAG_1 in out[2].split()

    # mypy takes the installed package's hints (py.typed) and finds the one fault.
    script = tmp_path / "script.py"
    script.write_text(SCRIPT)
    run = subprocess.run([*mypy, "--python-executable", python, str(script)], env=env,
                         cwd=tmp_path, capture_output=True, text=True)
    lines = run.stdout.splitlines()
    assert len(lines) == 2, run.stdout + run.stderr
    assert re.fullmatch(r'script\.py:5: error: Incompatible return value type '
                        r'\(got "(Optional\[int\]|int \| None)", expected "int"\)  '
                        r'\[return-value\]', lines[0]), lines[0]
    assert lines[1] == "Found 1 error in 1 file (checked 1 source file)"


def test_every_function_of_the_package_is_typed(mypy):
    run = subprocess.run([*mypy, str(SOURCE / "python" / "vq_uhf")], capture_output=True,
                         text=True)
    assert run.returncode == 0, run.stdout + run.stderr


def test_the_version_is_the_projects():
    cmake = (SOURCE / "CMakeLists.txt").read_text()
    assert re.search(r"project\(vq-uhf VERSION ([0-9.]+)", cmake).group(1) == vq_uhf.__version__
