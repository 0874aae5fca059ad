"""reader.reads() and reader.events(): the presence tracker's twin against the case table it
shares with the C++ tracker, the EPC filter, and both generators against the simulator."""

import re
from pathlib import Path

import pytest

import vq_uhf
from vq_uhf import _filters, _presence

TAG_1 = "300833B2DDD9014000000001"
TAG_2 = "300833B2DDD9014000000002"
CASES = Path(__file__).resolve().parents[1] / "reads" / "presence_cases.txt"


def load_cases():
    """The table of tests/reads/presence_cases.txt (its head says the format)."""
    cases = []
    for line in CASES.read_text().splitlines():
        words = line.split("#", 1)[0].split()
        if not words:
            continue
        if words[0] == "case":
            cases.append({"name": words[1], "depart_after": 5000, "max_tags": 100000,
                          "interval": None, "steps": [], "expected": []})
        elif words[0] in ("depart_after", "max_tags", "interval"):
            cases[-1][words[0]] = int(words[1])
        elif words[0] in ("round", "fail", "finish"):
            cases[-1]["steps"].append((words[0], int(words[1]), words[2:]))
        elif words[0] == "expect":
            cases[-1]["expected"].append(words[1:])
        else:
            raise ValueError(f"unknown line in {CASES}: {line!r}")
    return cases


@pytest.mark.parametrize("case", load_cases(), ids=lambda c: c["name"])
def test_the_twin_gives_the_case_tables_answers(case):
    tracker = _presence.PresenceTracker(case["depart_after"], case["max_tags"], case["interval"],
                                        run_id="run", port=3, device="/dev/ttyUSB2")
    out = []
    for kind, t, epcs in case["steps"]:
        if kind == "finish":
            out += tracker.finish(t)
        else:
            out += tracker.add_round(t, [(epc, None) for epc in epcs], failed=kind == "fail")
    got = []
    for number, e in enumerate(out, start=1):
        assert (e.id, e.port, e.device) == (f"run-{number}", 3, "/dev/ttyUSB2")
        row = [e.event, e.epc, str(e.time), str(e.first_seen), str(e.last_seen), str(e.reads)]
        got.append(row + ([e.reason] if e.reason else []))
    assert got == case["expected"]
    counts = tracker.counts()
    assert counts["arrivals"] == sum(r[0] == "arrived" for r in got)
    assert counts["departures"] == sum(r[0] == "departed" for r in got)
    assert counts["evictions"] == sum(r[-1] == "evicted" for r in got)


# --- the filter

def test_sgtin_sscc_and_gid_decode_as_the_tag_data_standard_writes_them():
    assert _filters.decode("3074257BF7194E4000001A85").uri == "urn:epc:id:sgtin:0614141.812345.6789"
    assert _filters.decode("3174257BF4499602D2000000").uri == "urn:epc:id:sscc:0614141.1234567890"
    assert _filters.decode("35000000100000200000000F").uri == "urn:epc:id:gid:1.2.15"
    # Partition 7 does not exist; SSCC-96's last 24 bits are zero; other lengths are not 96-bit.
    for epc in ("307C257BF7194E4000001A85", "3174257BF4499602D2000001", "3074257BF7194E4000",
                "E2801105200074A1B2C3D4E5"):
        assert _filters.decode(epc) is None


@pytest.mark.parametrize("pattern, epc, kept", [
    ("urn:epc:pat:sgtin-96:3.0614141.812345.*", "3074257BF7194E4000001A85", True),
    ("urn:epc:pat:sgtin-96:3.0614141.812345.[6789-6789]", "3074257BF7194E4000001A85", True),
    ("urn:epc:pat:sgtin-96:3.0614141.812345.[1-6788]", "3074257BF7194E4000001A85", False),
    ("urn:epc:pat:sgtin-96:*.0614141.*.*", "3074257BF7194E4000001A85", True),
    ("urn:epc:pat:sgtin-96:[0-2].*.*.*", "3074257BF7194E4000001A85", False),
    ("urn:epc:pat:sgtin-96:3.0614142.*.*", "3074257BF7194E4000001A85", False),
    ("urn:epc:pat:sscc-96:*.0614141.*", "3074257BF7194E4000001A85", False),
    ("urn:epc:pat:gid-96:1.2.[10-20]", "35000000100000200000000F", True),
    ("urn:epc:pat:sgtin-96:*.*.*.*", "E2801105200074A1B2C3D4E5", False),
])
def test_a_pattern_keeps_exactly_its_tags(pattern, epc, kept):
    assert _filters.EpcFilter(match=pattern)(epc)[0] is kept


@pytest.mark.parametrize("pattern, named", [
    ("urn:epc:pat:sgtin-96:3.0614141.812345.[9-1]", "part 4 '[9-1]' (serial): the range ends"),
    ("urn:epc:pat:sgtin-96:3.0614141.[1-2].*", "part 3 '[1-2]' (item reference): a range is only"),
    ("urn:epc:pat:sgtin-96:3.*.812345.*", "part 3 '812345' (item reference): must be '*'"),
    ("urn:epc:pat:sgtin-96:03.0614141.*.*", "part 1 '03' (filter)"),
    ("urn:epc:pat:sgtin-96:8.0614141.*.*", "part 1 '8' (filter): above 7"),
    ("urn:epc:pat:sgtin-96:3.0614141.812345.[1-274877906944]", "part 4 '[1-274877906944]' (serial): the range ends above"),
    ("urn:epc:pat:sgtin-96:3.06141.*.*", "part 2 '06141' (company prefix): 5 digits, which no partition"),
    ("urn:epc:pat:sgtin-96:3.0614141.8123456.*", "part 3 '8123456' (item reference): 7 digits; with a 7-digit company prefix it has 6"),
    ("urn:epc:pat:gid-96:268435456.1.*", "part 1 '268435456' (general manager): above"),
    ("urn:epc:pat:sgtin-96:3.0614141.*", "3 parts where sgtin-96 has 4"),
    ("urn:epc:pat:sgtin-198:3.0614141.*.*", "encoding 'sgtin-198'"),
    ("urn:epc:id:sgtin:0614141.812345.6789", "not a pattern URI"),
])
def test_a_bad_pattern_is_refused_naming_the_part(pattern, named, sim):
    with pytest.raises(ValueError, match=re.escape(named)):
        _filters.EpcFilter(match=pattern)
    # Up front: the generators refuse it before a round is made.
    with vq_uhf.open(sim.com) as reader:
        with pytest.raises(ValueError, match="match"):
            reader.events(match=pattern)
        with pytest.raises(ValueError, match="match"):
            reader.reads(match=pattern)


def test_prefixes_keep_and_leave_out():
    keep = _filters.EpcFilter(epc_prefix=["3008", "e280"], exclude_prefix=TAG_2)
    assert [keep(e)[0] for e in (TAG_1, TAG_2, "E2801105", "3074257B")] == [True, False, True, False]
    with pytest.raises(ValueError, match="epc_prefix: '30G' is not a hex prefix"):
        _filters.EpcFilter(epc_prefix="30G")


def test_the_settings_are_refused_out_of_range(sim):
    with vq_uhf.open(sim.com) as reader:
        for kwargs, message in [({"depart_after": 0.05}, "depart_after must be 0.1 to 86400"),
                                ({"interval": 90000}, "interval must be 0.1 to 86400"),
                                ({"max_tags": 0}, "max_tags must be at least 1"),
                                ({"duration": 0}, "duration must be more than 0")]:
            with pytest.raises(ValueError, match=message):
                reader.events(**kwargs)


# --- against the simulator

def test_reads_are_every_read_that_passes_the_filter(sim):
    with vq_uhf.open(sim.pty) as reader:
        reads = list(reader.reads(duration=0.5))
        assert {r.epc for r in reads} == {TAG_1, TAG_2}
        assert all((r.port, r.device, r.uri) == (sim.com, sim.pty, None) for r in reads)
        rounds = [r.round for r in reads]
        assert rounds == sorted(rounds) and len(set(rounds)) > 1
        only = list(reader.reads(duration=0.3, match="urn:epc:pat:sgtin-96:0.0867360217.005.[1-1]"))
        assert only and {(r.epc, r.uri) for r in only} == {(TAG_1, "urn:epc:id:sgtin:0867360217.005.1")}
        left = list(reader.reads(duration=0.3, exclude_prefix=TAG_1))
        assert left and {r.epc for r in left} == {TAG_2}


def test_a_conveyor_gives_one_arrival_and_one_departure_per_tag_in_order(start_sim):
    sim = start_sim(None, "--conveyor", "3", "--dwell", "700", "--gap", "700")
    with vq_uhf.open(sim.com) as reader:
        events = list(reader.events(depart_after=0.3, duration=5.0))
    assert [e.event for e in events] == ["arrived", "departed"] * 3
    epcs = [e.epc for e in events]
    assert epcs[0::2] == epcs[1::2] and len(set(epcs)) == 3
    for arrived, departed in zip(events[0::2], events[1::2]):
        assert departed.reason == "absent" and departed.reads > 1
        assert arrived.first_seen == departed.first_seen <= departed.last_seen < departed.time
        assert departed.time - departed.last_seen >= 0.3
    ids = [e.id for e in events]
    run = ids[0].split("-")[0]
    assert len(run) == 16 and ids == [f"{run}-{n}" for n in range(1, 7)]


def test_a_lost_reader_makes_nobody_depart_until_the_end(start_sim):
    sim = start_sim()
    with vq_uhf.open(sim.com) as reader:
        stream = reader.events(depart_after=0.2, duration=4.0)
        arrived = {next(stream).epc, next(stream).epc}
        assert arrived == {TAG_1, TAG_2}
        sim.stop()
        with pytest.warns(RuntimeWarning, match="no tag departs while they fail") as caught:
            rest = list(stream)
        assert len(caught) == 1  # once for the whole outage
    assert sorted((e.event, e.epc, e.reason) for e in rest) == [
        ("departed", TAG_1, "end"), ("departed", TAG_2, "end")]
    assert stream.counts() == {"arrivals": 2, "departures": 2, "evictions": 0, "present": 0}


def test_close_ends_the_stream_with_the_end_departures(sim):
    with vq_uhf.open(sim.com) as reader:
        stream = reader.events(interval=0.2)
        seen = []
        for e in stream:
            seen.append(e)
            # The first line of the second interval: its other line is made and not yet taken.
            if sum(s.event == "interval" for s in seen) == 3:
                break
        ending = stream.close()
        assert stream.close() == [] and list(stream) == []
    assert [e.event for e in seen[:2]] == ["arrived", "arrived"]
    assert {e.epc for e in seen if e.event == "interval"} == {TAG_1, TAG_2}
    assert all(e.reads >= 1 and e.reason is None for e in seen)
    other = ({TAG_1, TAG_2} - {seen[-1].epc}).pop()
    assert [(e.event, e.epc) for e in ending[:1]] == [("interval", other)]
    assert sorted((e.event, e.epc, e.reason) for e in ending[1:]) == [
        ("departed", TAG_1, "end"), ("departed", TAG_2, "end")]
    numbers = [int(e.id.split("-")[1]) for e in seen + ending]
    assert numbers == list(range(1, len(numbers) + 1))
