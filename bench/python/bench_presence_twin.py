"""The Python twin of the presence tracker: its cost per read with 100,000 tags present (the
C++ tracker's figure is bench/reads' bench_presence). Prints figures, asserts nothing.

    PYTHONPATH=python /usr/bin/python3 bench/python/bench_presence_twin.py
"""

import time

from vq_uhf._presence import PresenceTracker

TAGS = 100_000
PER_ROUND = 1_000
ROUNDS = 500

tracker = PresenceTracker(depart_after=3600.0, max_tags=TAGS, run_id="bench")
epcs = [f"3074257BF7194E40{n:08X}" for n in range(TAGS)]
t = 0.0
for start in range(0, TAGS, PER_ROUND):
    t += 0.01
    tracker.add_round(t, [(e, None) for e in epcs[start:start + PER_ROUND]])
assert tracker.present == TAGS

# Rounds of known tags, then rounds that each bring new ones (evicting the oldest).
for label, offset in (("known tags", 0), ("new tags (evicting)", TAGS)):
    batches = [[(epcs[(r * PER_ROUND + i) % TAGS] if not offset else
                 f"3074257BF7194E41{r * PER_ROUND + i:08X}", None) for i in range(PER_ROUND)]
               for r in range(ROUNDS)]
    began = time.perf_counter()
    events = 0
    for batch in batches:
        t += 0.01
        events += len(tracker.add_round(t, batch))
    spent = time.perf_counter() - began
    print(f"{label}: {spent / (ROUNDS * PER_ROUND) * 1e6:.2f} us per read mean, "
          f"{ROUNDS * PER_ROUND} reads, {events} events, {tracker.present} present")
