"""Opening a reader, its information, inventories, reads and how failures surface."""

import os
import subprocess
import sys
import traceback
from pathlib import Path

import pytest

import vq_uhf
from vq_uhf import _library, _reader

TAG_1 = "300833B2DDD9014000000001"
TAG_2 = "300833B2DDD9014000000002"
TIDS = {TAG_1: "E2801105200074A1B2C3D4E5", TAG_2: "E2806894200050A3C7E19B42"}

INFO_KEYS = {"port", "address", "version", "type", "protocols", "band", "band_name",
             "min_channel", "max_channel", "min_mhz", "max_mhz", "power", "scan_time", "baud"}


def test_info_is_the_readers_settings(sim):
    with vq_uhf.open(sim.com) as reader:
        info = reader.info()
    assert set(info) == INFO_KEYS
    assert info == {
        "port": sim.com, "address": 0, "version": "03.01", "type": 8, "protocols": 3,
        "band": 2, "band_name": "US", "min_channel": 4, "max_channel": 40,
        "min_mhz": 904.75, "max_mhz": 922.75, "power": 20, "scan_time": 10, "baud": 57600,
    }


def test_every_tags_tid(sim):
    # The example of docs/python.md.
    with vq_uhf.open("auto") as reader:
        tids = {tag.epc: reader.read(tag, vq_uhf.Bank.TID, 0, 6).hex().upper()
                for tag in reader.inventory()}
        assert reader.port == sim.com
    assert tids == TIDS
    # The tag's length, and the other spellings of a target and a bank.
    with vq_uhf.open(str(sim.com)) as reader:
        tags = reader.inventory()
        assert sorted(tags, key=lambda t: t.epc) == [vq_uhf.Tag(TAG_1, 12), vq_uhf.Tag(TAG_2, 12)]
        assert reader.read(bytes.fromhex(TAG_2), "tid", 0, 2) == bytes.fromhex(TIDS[TAG_2][:8])
        assert reader.read(TAG_2.lower(), 2, 0, 2, mask=(11, 1)) == bytes.fromhex("E2806894")


def test_an_empty_field_is_an_empty_list(start_sim):
    sim = start_sim(None, "--tags", "0")
    with vq_uhf.open(sim.com) as reader:
        assert reader.inventory() == []
        assert reader.inventory_6b(condition="equal", address=0, data="FF") == []


def test_an_answer_cut_short_lists_what_came_with_a_warning(start_sim):
    scenario = {"reader": {"tag_capacity": 1},
                "gen2": [{"epc": TAG_1}, {"epc": TAG_2}]}
    sim = start_sim(scenario)
    with vq_uhf.open(sim.com) as reader:
        with pytest.warns(vq_uhf.InventoryCutShort, match="0x04") as caught:
            tags = reader.inventory()
    assert len(tags) == 1
    assert caught[0].message.code == 0x04


def test_failures_raise_with_code_tag_error_and_the_drivers_words(sim):
    with vq_uhf.open(sim.com) as reader:
        with pytest.raises(vq_uhf.NoTagError) as e:
            reader.read("300833B2DDD90140000000FF", "tid", 0, 6)
        assert (e.value.code, e.value.tag_error) == (0xFB, None)
        assert "No Tag Operable" in str(e.value)

        # Words past the end of the user memory: the tag's own error.
        with pytest.raises(vq_uhf.TagError) as e:
            reader.read(TAG_1, "user", 6, 4)
        assert (e.value.code, e.value.tag_error) == (0xFC, 0x03)
        assert "tag error 0x03" in str(e.value)

        # Refused by the driver before sending: the detail names the range. No subclass fits.
        with pytest.raises(vq_uhf.ReaderError) as e:
            reader.read(TAG_1, "tid", 0, 121)
        assert type(e.value) is vq_uhf.ReaderError
        assert e.value.code == 0xFF
        assert "120" in e.value.detail

        # Values that do not fit the C argument never reach the driver cut short.
        with pytest.raises(ValueError, match="0..255"):
            reader.read(TAG_1, "tid", 256, 1)
        with pytest.raises(ValueError, match="none of reserved, epc, tid, user"):
            reader.read(TAG_1, "tdi", 0, 1)
        with pytest.raises(ValueError, match="4 bytes"):
            reader.read(TAG_1, "tid", 0, 1, password="1234")
    with pytest.raises(ValueError, match="closed"):
        reader.inventory()


def test_a_lost_reader_is_a_timeout_and_the_classes_show_as_vq_uhf(start_sim):
    sim = start_sim()
    with vq_uhf.open(sim.com) as reader:
        sim.stop()
        with pytest.raises(vq_uhf.ReaderTimeoutError) as e:
            reader.inventory()
    assert e.value.code == 0x30 and "lost" in e.value.detail
    # A script's "except TimeoutError" or "except OSError" catches it too.
    assert isinstance(e.value, TimeoutError) and isinstance(e.value, vq_uhf.ReaderError)
    assert str(e.value).startswith("inventory failed: result 0x30")
    shown = traceback.format_exception_only(type(e.value), e.value)[-1]
    assert shown.startswith("vq_uhf.ReaderTimeoutError: inventory failed")
    for name in ("ReaderError", "NoTagError", "TagError", "PortError", "SeveralTagsError",
                 "InventoryCutShort", "Reader", "Tag", "Bank", "Band"):
        assert getattr(vq_uhf, name).__module__ == "vq_uhf", name


def test_opening_failures(sim):
    with vq_uhf.open(sim.com) as reader:
        with pytest.raises(vq_uhf.PortError) as e:
            vq_uhf.open(sim.com)
        assert e.value.code == 0x35
        assert reader.inventory()
    # Closed by the context: the port opens again.
    with vq_uhf.open(sim.com):
        pass

    # Every failure to open is a PortError, the reader's silence at the wrong rate too.
    with pytest.raises(vq_uhf.PortError) as e:
        vq_uhf.open(sim.com, baud=9600)
    assert e.value.code == 0x30
    assert "9600" in e.value.detail
    with pytest.raises(vq_uhf.PortError) as e:
        vq_uhf.open(sim.com + 1)
    assert e.value.code == 0x30 and f"COM{sim.com + 1}" in e.value.detail
    with pytest.raises(vq_uhf.PortError) as e:
        vq_uhf.open(150)
    assert e.value.code == 0x38
    with pytest.raises(ValueError, match="115200"):
        vq_uhf.open(sim.com, baud=1234)
    with pytest.raises(TypeError):
        vq_uhf.open(3.0)


def test_a_device_path_and_a_link_to_it(sim, tmp_path):
    link = tmp_path / "reader-by-id"
    link.symlink_to(sim.pty)
    for port in (sim.pty, link):
        with vq_uhf.open(port) as reader:
            assert reader.port == sim.com
            assert reader.read(TAG_1, "tid", 0, 6).hex().upper() == TIDS[TAG_1]
    with pytest.raises(vq_uhf.PortError) as e:
        vq_uhf.open(tmp_path / "no-such-device")
    assert "no-such-device" in str(e.value)


def test_a_nul_in_a_path_is_refused_not_cut_short(sim, tmp_path):
    # The library would see the path up to the NUL and open the pseudo-terminal.
    for port in (f"{sim.pty}\0/etc/passwd", os.fsencode(sim.pty) + b"\0x",
                 Path(f"{sim.pty}\0x")):
        with pytest.raises(ValueError, match="NUL"):
            vq_uhf.open(port)
    with pytest.raises(ValueError, match="NUL"):
        vq_uhf.trace(f"{tmp_path}/trace\0.txt")
    # Nothing was opened on the way: the port is free.
    with vq_uhf.open(sim.pty) as reader:
        assert reader.port == sim.com


# A port text and whether `vq-uhf --port` takes it: open() takes exactly the same ones.
PORT_TEXTS = [
    ("61", True), ("061", True), ("0x3D", True), ("0X3d", True), ("1", True), ("99", True),
    ("auto", True), ("/dev/ttyUSB0", True), ("./by-id/x", True), ("/dev/ttyUSB0\n", True),
    ("61\n", False), (" 61", False), ("61 ", False), ("COM61", False), ("com61", False),
    ("AUTO", False), (" auto", False), ("0", False), ("100", False), ("-5", False),
    ("+5", False), ("6_1", False), ("\u0666\u0661", False), ("0x", False), ("", False),
    ("ttyUSB0", False), ("3.0", False), ("0x-5", False),
]


@pytest.mark.parametrize("text, taken", PORT_TEXTS)
def test_a_port_text_is_read_as_the_command_line_reads_it(text, taken):
    if taken:
        _reader._port_kind(text)
    else:
        with pytest.raises(ValueError, match="COM number 1 to 99, 'auto' or a device path"):
            _reader._port_kind(text)
    cli = os.environ.get("VQ_UHF_CLI")
    if cli:
        # decode opens nothing: the exit status is the verdict on --port alone (2: refused).
        run = subprocess.run([cli, "--port", text, "decode", "3074257BF7194E4000001A85"],
                             capture_output=True, text=True)
        assert (run.returncode, taken) in ((0, True), (2, False)), run.stderr


def test_an_open_at_any_address_follows_the_readers_own(start_sim):
    scenario = {"reader": {"address": 0x2A}, "gen2": [{"epc": TAG_1}]}
    sim = start_sim(scenario)
    with vq_uhf.open(sim.com) as reader:
        assert reader.address == 0x2A
        assert reader.info()["address"] == 0x2A
        assert [t.epc for t in reader.inventory()] == [TAG_1]
        assert reader.address == 0x2A


def test_the_library_named_by_vq_uhf_library_or_a_clear_error(tmp_path):
    env = dict(os.environ, VQ_UHF_LIBRARY=str(tmp_path / "libmissing.so"))
    code = "import vq_uhf\ntry:\n    vq_uhf.bands()\nexcept OSError as e:\n    print(e)\n"
    out = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True,
                         check=True).stdout
    assert "VQ_UHF_LIBRARY" in out and "libmissing.so" in out
    assert Path(_library.library()._name) == Path(os.environ["VQ_UHF_LIBRARY"])


def test_the_tables_come_from_the_library():
    assert [b.name for b in vq_uhf.bands()] == ["User", "Chinese 2", "US", "Korean", "EU"]
    eu = vq_uhf.bands()[4]
    assert (eu.channels, eu.mhz(0), eu.mhz(14)) == (15, 865.1, 867.9)
    assert vq_uhf.baud_rates() == [9600, 19200, 38400, 57600, 115200]
