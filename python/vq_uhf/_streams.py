"""reader.reads() and reader.events(): inventory rounds back to back, as a stream of reads or
of tag events (the presence tracker's twin in _presence.py), with the EPC filter in front."""

from __future__ import annotations

import collections
import dataclasses
import math
import time
import warnings
from typing import Any, Deque, Dict, Generator, Iterator, List, Optional, Protocol, Sequence, Tuple

from ._errors import ReaderError
from ._filters import EpcFilter
from ._presence import PresenceTracker, TagEvent, new_run_id



class _Tag(Protocol):
    @property
    def epc(self) -> str: ...


class Reader(Protocol):
    """What the streams take of a vq_uhf.Reader (kept to these, so this module needs no import
    of the reader's)."""

    @property
    def port(self) -> int: ...

    @property
    def device(self) -> str: ...

    def _inventory(self, what: str) -> Tuple[Sequence[_Tag], int]: ...

# The limits of depart_after and interval, in seconds, as the command line's.
SHORTEST, LONGEST = 0.1, 86400.0
# After a failed round, the next one waits this long, so a reader that is gone is not hammered.
_RETRY_PAUSE = 0.2


@dataclasses.dataclass(frozen=True)
class Read:
    """One read of one tag in one inventory round."""

    time: float  # when the round's answer arrived, seconds since the epoch (time.time())
    round: int  # from 1
    index: int  # from 1, in the order of the reader's answer
    epc: str  # upper-case hex
    port: int  # the reader's COM number
    device: str  # the reader's device path, "" when not known
    uri: Optional[str] = None  # the pure identity URI when match= decoded it


def seconds(value: Any, name: str, optional: bool = False) -> Optional[float]:
    if value is None and optional:
        return None
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        raise TypeError(f"{name} must be a number of seconds, not {type(value).__name__}")
    if not math.isfinite(value) or not SHORTEST <= value <= LONGEST:
        raise ValueError(f"{name} must be {SHORTEST:g} to {LONGEST:g} seconds, not {value!r}")
    return float(value)


def duration_of(value: Any) -> Optional[float]:
    if value is None:
        return None
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        raise TypeError(f"duration must be a number of seconds or None, not {type(value).__name__}")
    if not math.isfinite(value) or value <= 0:
        raise ValueError(f"duration must be more than 0 seconds, not {value!r}")
    return float(value)


def _rounds(reader: "Reader", duration: Optional[float]) -> Iterator[Tuple[float, int, Optional[List[str]]]]:
    """(time, round number, EPCs read or None for a failed round) until duration is over."""
    end = None if duration is None else time.monotonic() + duration
    number = 0
    failing = False
    while end is None or time.monotonic() < end:
        number += 1
        try:
            tags, _ = reader._inventory("inventory round")
        except ReaderError as e:
            if not failing:
                warnings.warn(
                    f"{e}; the rounds go on, and no tag departs while they fail",
                    RuntimeWarning,
                    stacklevel=3,
                )
            failing = True
            yield time.time(), number, None
            pause = _RETRY_PAUSE if end is None else min(_RETRY_PAUSE, max(end - time.monotonic(), 0))
            time.sleep(pause)
            continue
        failing = False
        yield time.time(), number, [tag.epc for tag in tags]


def reads(reader: "Reader", duration: Any, keep: EpcFilter) -> Iterator[Read]:
    for t, number, epcs in _rounds(reader, duration_of(duration)):
        for index, epc in enumerate(epcs or (), start=1):
            kept, uri = keep(epc)
            if kept:
                yield Read(t, number, index, epc, reader.port, reader.device, uri)


class EventStream:
    """The tag events of reader.events(): iterate over it; it ends after duration, with every
    tag still present departing (reason "end"). close() ends it early and returns those
    departures. Also a context manager (closing on exit, the departures then dropped)."""

    def __init__(self, reader: "Reader", tracker: PresenceTracker, keep: EpcFilter,
                 duration: Optional[float]) -> None:
        self._reader = reader
        self._tracker = tracker
        self._keep = keep
        self._duration = duration
        # Events made and not yet taken: the rest of a round's, then the "end" departures.
        self._queue: Deque[TagEvent] = collections.deque()
        self._finished = False
        self._events = self._run()

    @property
    def run_id(self) -> str:
        """The first part of every event id (16 hex digits, new for every stream)."""
        return self._tracker.run_id

    def counts(self) -> Dict[str, int]:
        """arrivals, departures (all reasons), evictions (departures to make room), present."""
        return self._tracker.counts()

    def _run(self) -> Generator[TagEvent, None, None]:
        for t, _, epcs in _rounds(self._reader, self._duration):
            reads: List[Tuple[str, Optional[str]]] = []
            for epc in epcs or ():
                kept, uri = self._keep(epc)
                if kept:
                    reads.append((epc, uri))
            self._queue.extend(self._tracker.add_round(t, reads, failed=epcs is None))
            while self._queue:
                yield self._queue.popleft()
        self._finish()
        while self._queue:
            yield self._queue.popleft()

    def _finish(self) -> None:
        if not self._finished:
            self._finished = True
            self._queue.extend(self._tracker.finish(time.time()))

    def __iter__(self) -> "EventStream":
        return self

    def __next__(self) -> TagEvent:
        return next(self._events)

    def close(self) -> List[TagEvent]:
        """Ends the run: no more rounds; returns the events made and not yet taken (the rest of
        the round's, then the "end" departures of the tags still present); [] on a second
        close."""
        self._events.close()
        self._finish()
        left = list(self._queue)
        self._queue.clear()
        return left

    def __enter__(self) -> "EventStream":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()
