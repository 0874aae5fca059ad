"""Which tags are in front of a reader: the pure-Python twin of the C++ presence tracker.

The rules are those of reads/presence_tracker.h, and both implementations run the case table
tests/reads/presence_cases.txt: a tag arrives with its first read (or its first read after it
departed); it departs once it has not been read for depart_after, at the first successful round
that finds it overdue (at most one round late). Only successful rounds advance the clock of
absence, so a failing reader makes nobody depart. At most max_tags tags are present: a new one
beyond that makes the tag seen longest ago depart with reason "evicted". finish() makes every
present tag depart with reason "end".

Times are whatever numbers the caller gives (seconds from the generators, milliseconds from the
case table); the tracker only subtracts and compares them.
"""

from __future__ import annotations

import dataclasses
import os
from collections import OrderedDict
from typing import Any, Dict, List, Optional, Sequence, Tuple


@dataclasses.dataclass(frozen=True)
class TagEvent:
    """A tag arrived, departed, or (every interval) is still there; the fields and their
    meaning are those of the command line's JSON events (docs/json.md)."""

    id: str  # <16 hex digits of the run>-<number from 1>: the same on every delivery
    event: str  # "arrived", "departed", "interval"
    time: float  # arrived: first seen; departed: when it was decided; interval: its end
    epc: str  # upper-case hex
    port: int  # the reader's COM number
    device: str  # the reader's device path, "" when not known
    first_seen: float  # the first read of this presence
    last_seen: float  # the latest read of this presence
    reads: int  # arrived, departed: reads of this presence; interval: of the interval
    reason: Optional[str] = None  # departed: "absent", "end" or "evicted"
    uri: Optional[str] = None  # the pure identity URI when match= decoded it


@dataclasses.dataclass
class _Tag:
    epc: str
    uri: Optional[str]
    first_seen: Any
    last_seen: Any
    last_seen_active: Any  # the clock of absence at its latest read
    reads: int = 0
    interval_reads: int = 0
    announced: bool = False  # its arrival went out


def new_run_id() -> str:
    """16 random hex digits, so that the ids of this run's events differ from any other's."""
    return os.urandom(8).hex()


class PresenceTracker:
    def __init__(
        self,
        depart_after: Any,
        max_tags: int = 100000,
        interval: Any = None,
        run_id: str = "",
        port: int = 0,
        device: str = "",
    ) -> None:
        self.depart_after = depart_after
        self.max_tags = max(int(max_tags), 1)
        self.interval = interval
        self.run_id = run_id
        self.port = port
        self.device = device
        # In the order last seen, oldest first; popping and re-inserting moves a tag to the end.
        self._tags: "OrderedDict[str, _Tag]" = OrderedDict()
        self._active: Any = 0  # the time covered by successful rounds
        self._last_good: Any = None
        self._interval_start: Any = None
        self._sequence = 0
        self.arrivals = 0
        self.departures = 0
        self.evictions = 0

    @property
    def present(self) -> int:
        return len(self._tags)

    def _event(self, kind: str, time: Any, tag: _Tag, reads: int, reason: Optional[str]) -> TagEvent:
        self._sequence += 1
        return TagEvent(
            id=f"{self.run_id}-{self._sequence}",
            event=kind,
            time=time,
            epc=tag.epc,
            port=self.port,
            device=self.device,
            first_seen=tag.first_seen,
            last_seen=tag.last_seen,
            reads=reads,
            reason=reason,
            uri=tag.uri,
        )

    def _depart(self, epc: str, t: Any, reason: str, out: List[TagEvent]) -> None:
        tag = self._tags.pop(epc)
        if not tag.announced:
            # Evicted in the round it arrived: its arrival goes first.
            out.append(self._event("arrived", tag.first_seen, tag, tag.reads, None))
            tag.announced = True
        out.append(self._event("departed", t, tag, tag.reads, reason))
        self.departures += 1
        if reason == "evicted":
            self.evictions += 1

    def add_round(
        self,
        t: Any,
        reads: Sequence[Tuple[str, Optional[str]]],
        failed: bool = False,
    ) -> List[TagEvent]:
        """One round at time t with its reads as (epc, uri) pairs; returns its events: the
        lines of an interval that ended before it, arrivals in the order of their first read,
        then departures in the order last seen. A failed round reads nothing and makes nobody
        depart."""
        out: List[TagEvent] = []
        if self.interval is not None:
            if self._interval_start is None:
                self._interval_start = t
            elif t - self._interval_start >= self.interval:
                end = self._interval_start + self.interval
                for present in self._tags.values():
                    out.append(self._event("interval", end, present, present.interval_reads, None))
                    present.interval_reads = 0
                # A run that paused past a whole interval starts its next interval now.
                self._interval_start = t if t - end >= self.interval else end
        if failed:
            self._last_good = None
            return out
        if self._last_good is not None and t > self._last_good:
            self._active += t - self._last_good
        self._last_good = t
        pending: List[_Tag] = []
        for epc, uri in reads:
            found = self._tags.pop(epc, None)
            if found is None:
                if len(self._tags) >= self.max_tags:
                    self._depart(next(iter(self._tags)), t, "evicted", out)
                tag = _Tag(epc, uri, t, t, self._active)
                pending.append(tag)
                self.arrivals += 1
            else:
                tag = found
            self._tags[epc] = tag
            tag.last_seen = max(tag.last_seen, t)
            tag.last_seen_active = self._active
            tag.reads += 1
            tag.interval_reads += 1
        for new in pending:
            if not new.announced:
                out.append(self._event("arrived", new.first_seen, new, new.reads, None))
                new.announced = True
        # Every tag read this round is newer than those overdue: the order last seen is also
        # the order of the clock of absence.
        while self._tags:
            epc, oldest = next(iter(self._tags.items()))
            if self._active - oldest.last_seen_active < self.depart_after:
                break
            self._depart(epc, t, "absent", out)
        return out

    def finish(self, t: Any) -> List[TagEvent]:
        """The run ended at t: every present tag departs ("end"), in the order last seen."""
        out: List[TagEvent] = []
        while self._tags:
            self._depart(next(iter(self._tags)), t, "end", out)
        return out

    def counts(self) -> Dict[str, int]:
        return {
            "arrivals": self.arrivals,
            "departures": self.departures,
            "evictions": self.evictions,
            "present": len(self._tags),
        }
