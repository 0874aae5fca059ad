"""Reader settings through config(): the writes, their follow-up, the checks before sending."""

import re

import pytest

import vq_uhf


@pytest.fixture
def trace(tmp_path):
    """A trace file of every frame the library sends and receives from here on."""
    path = tmp_path / "trace.txt"
    vq_uhf.trace(path)
    yield path
    vq_uhf.trace(None)


def frames_sent(path):
    return [line for line in path.read_text().splitlines() if " -> " in line]


def test_settings_written_and_read_back(sim):
    with vq_uhf.open(sim.com) as reader:
        assert reader.config() == reader.info()
        info = reader.config(power=25, band="eu", channels=(2, 9), scan_time=20)
        assert (info["power"], info["band_name"], info["min_channel"], info["max_channel"],
                info["scan_time"]) == (25, "EU", 2, 9, 20)
        assert (info["min_mhz"], info["max_mhz"]) == (865.5, 866.9)
        # A band alone is the whole band; a code and a "MIN-MAX" text as the command line's.
        assert reader.config(band="Korean")["max_channel"] == 31
        info = reader.config(band=1, channels="3-7")
        assert (info["band"], info["min_channel"], info["max_channel"]) == (1, 3, 7)


def test_new_address_and_rate_are_followed(sim):
    with vq_uhf.open(sim.com, address=0) as reader:
        info = reader.config(new_address=0x15, new_baud=115200)
        assert (info["address"], info["baud"]) == (0x15, 115200)
        assert reader.address == 0x15
        assert len(reader.inventory()) == 2
    # The reader keeps both: it answers there only.
    with pytest.raises(vq_uhf.ReaderError):
        vq_uhf.open(sim.com, address=0)
    with vq_uhf.open(sim.com, baud=115200, address=0x15) as reader:
        info = reader.config(defaults=True)
        assert reader.address == 0
    assert {k: info[k] for k in ("address", "power", "band_name", "min_channel", "max_channel",
                                 "baud", "scan_time")} == {
        "address": 0, "power": 13, "band_name": "User", "min_channel": 0, "max_channel": 62,
        "baud": 57600, "scan_time": 30}
    with vq_uhf.open(sim.com) as reader:
        assert reader.info()["baud"] == 57600


@pytest.mark.parametrize("kwargs, words", [
    (dict(power=31), "power 31 is outside 0..30"),
    (dict(scan_time=2), "scan_time 2 is outside 3..255"),
    (dict(new_address=0xFF), "new_address 255 is outside 0..254"),
    (dict(new_baud=14400), "none of 9600, 19200, 38400, 57600, 115200"),
    (dict(band="EU", channels=(0, 15)), "channel 15 is outside 0..14 of the EU band"),
    (dict(band="EU", channels=(9, 2)), "lowest is above the highest"),
    (dict(band="Mars"), "none of User (0), Chinese 2 (1), US (2), Korean (3), EU (4)"),
    (dict(channels=(0, 3)), "channels need the band"),
    (dict(defaults=True, power=10), "give no other value"),
    # Checked as a whole: the valid power before it is not written either.
    (dict(power=10, scan_time=1), "scan_time 1"),
])
def test_values_out_of_range_are_refused_before_anything_is_sent(sim, trace, kwargs, words):
    with vq_uhf.open(sim.com) as reader:
        before = len(frames_sent(trace))
        with pytest.raises(ValueError, match=re.escape(words)):
            reader.config(**kwargs)
        assert len(frames_sent(trace)) == before
        assert reader.info()["power"] == 20


def test_failed_writes_are_all_tried_and_raise_with_every_result(start_sim):
    sim = start_sim()
    reader = vq_uhf.open(sim.com)
    sim.stop()
    with pytest.raises(vq_uhf.ReaderError) as e:
        reader.config(power=10, scan_time=5)
    assert e.value.code == 0x30
    assert e.value.results == {"power": 0x30, "scan time": 0x30}
    assert e.value.info is None
    assert "power" in str(e.value) and "scan time 0x30" in str(e.value)
    reader.close()


def test_the_trace_fixture_sees_frames(sim, trace):
    # Guards the check above: a trace that stayed empty would pass it for any code.
    with vq_uhf.open(sim.com) as reader:
        reader.info()
    assert frames_sent(trace)
