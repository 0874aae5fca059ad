"""The reader's tables as the library gives them, and the plan of a config() call.

Nothing here is a copy: bands, rates, ranges, defaults and the frequency encoding are asked of
libvq-uhfusbr, which checks with the same figures.
"""

from __future__ import annotations

import ctypes
import dataclasses
import functools
from typing import Any, List, Optional, Tuple, Union

from . import _library as L


@dataclasses.dataclass(frozen=True)
class Band:
    """A frequency band: code, name ("US"), channel 0 and the step in kHz, channel count."""

    code: int
    name: str
    base_khz: int
    step_khz: int
    channels: int

    def mhz(self, channel: int) -> float:
        """The frequency of a channel in MHz (any six-bit channel, as a reader may report)."""
        return (self.base_khz + self.step_khz * channel) / 1000


@functools.lru_cache(maxsize=None)
def bands() -> Tuple[Band, ...]:
    """Every band the reader knows, by code."""
    lib = L.library()
    found: List[Band] = []
    code = 0
    while True:
        name = ctypes.c_char_p()
        base, step, channels = ctypes.c_int32(), ctypes.c_int32(), ctypes.c_int32()
        if lib.VqUhf_Band(code, ctypes.byref(name), ctypes.byref(base), ctypes.byref(step),
                          ctypes.byref(channels)) != 0:
            return tuple(found)
        found.append(Band(code, L.text(name.value), base.value, step.value, channels.value))
        code += 1


def band(code: int) -> Optional[Band]:
    """The Band of a code, or None for a code that names none."""
    return next((b for b in bands() if b.code == code), None)


@functools.lru_cache(maxsize=None)
def baud_rates() -> Tuple[Tuple[int, int], ...]:
    """(code, bits per second) of every line rate, slowest first."""
    lib = L.library()
    rates: List[Tuple[int, int]] = []
    while True:
        code, bps = ctypes.c_int32(), ctypes.c_int32()
        if lib.VqUhf_BaudRate(len(rates), ctypes.byref(code), ctypes.byref(bps)) != 0:
            return tuple(rates)
        rates.append((code.value, bps.value))


def baud_code(bits_per_second: int, name: str = "baud") -> int:
    if isinstance(bits_per_second, bool) or not isinstance(bits_per_second, int):
        raise TypeError(f"{name} must be an int (bit/s), not {type(bits_per_second).__name__}")
    for code, bps in baud_rates():
        if bps == bits_per_second:
            return code
    rates = ", ".join(str(bps) for _, bps in baud_rates())
    raise ValueError(f"{name} {bits_per_second} is none of {rates} (bit/s)")


def bits_per_second(code: int) -> Optional[int]:
    return next((bps for c, bps in baud_rates() if c == code), None)


@functools.lru_cache(maxsize=None)
def default_set() -> Tuple[int, int, Tuple[int, int], int, int]:
    """The default set: (address, power, (dmaxfre, dminfre), baud code, scan time)."""
    values = [ctypes.c_uint8() for _ in range(6)]
    L.library().VqUhf_DefaultParameters(*(ctypes.byref(v) for v in values))
    address, power, high, low, baud, scan = (v.value for v in values)
    return address, power, (high, low), baud, scan


def default_baud_code() -> int:
    return default_set()[3]


@functools.lru_cache(maxsize=None)
def parameter_range(parameter: int) -> Tuple[int, int]:
    low, high = ctypes.c_int32(), ctypes.c_int32()
    if L.library().VqUhf_ParameterRange(parameter, ctypes.byref(low), ctypes.byref(high)) != 0:
        raise LookupError(f"libvq-uhfusbr has no range for parameter {parameter}")
    return low.value, high.value


@functools.lru_cache(maxsize=None)
def result_code(name: str) -> int:
    code: int = L.library().VqUhf_ResultCode(name.encode())
    if code < 0:
        raise LookupError(f"libvq-uhfusbr has no result named {name}")
    return code


@functools.lru_cache(maxsize=None)
def inventory_results(iso6b: bool) -> Tuple[int, ...]:
    """Every result code whose inventory list holds records (whole or cut short)."""
    lib = L.library()
    return tuple(r for r in range(256) if lib.VqUhf_InventoryListState(r, 1 if iso6b else 0))


def frequency_range(dmaxfre: int, dminfre: int) -> Tuple[int, int, int]:
    """(band code, lowest channel, highest channel) of a frequency byte pair."""
    band_code, low, high = ctypes.c_int32(), ctypes.c_int32(), ctypes.c_int32()
    L.library().VqUhf_FrequencyRange(
        dmaxfre, dminfre, ctypes.byref(band_code), ctypes.byref(low), ctypes.byref(high)
    )
    return band_code.value, low.value, high.value


# --- config()


@dataclasses.dataclass(frozen=True)
class Step:
    name: str  # "address", "power", "frequencies", "baud rate", "scan time"
    value: Any  # an int; (dmaxfre, dminfre) for the frequencies


def _in_range(value: int, name: str, parameter: int, unit: str = "") -> int:
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"{name} must be an int, not {type(value).__name__}")
    low, high = parameter_range(parameter)
    if not low <= value <= high:
        raise ValueError(f"{name} {value} is outside {low}..{high}{unit}")
    return value


def _band_of(value: Union[str, int]) -> Band:
    if isinstance(value, str):
        text = value.strip()
        for b in bands():
            if b.name.lower() == text.lower() or (text.isdigit() and int(text) == b.code):
                return b
    elif isinstance(value, int) and not isinstance(value, bool):
        found = band(value)
        if found:
            return found
    else:
        raise TypeError(f"band must be a band's name or code, not {type(value).__name__}")
    names = ", ".join(f"{b.name} ({b.code})" for b in bands())
    raise ValueError(f"band {value!r} is none of {names}")


def _channels_of(value: Union[Tuple[int, int], str], chosen: Band) -> Tuple[int, int]:
    pair: Any = value
    if isinstance(value, str):
        parts = value.split("-")
        if len(parts) != 2 or not all(p.strip().isdigit() for p in parts):
            raise ValueError(f"channels {value!r} is not MIN-MAX")
        pair = (int(parts[0]), int(parts[1]))
    try:
        low, high = pair
    except (TypeError, ValueError):
        raise TypeError("channels must be (min, max) or 'MIN-MAX'") from None
    for channel in (low, high):
        if isinstance(channel, bool) or not isinstance(channel, int):
            raise TypeError(f"a channel must be an int, not {type(channel).__name__}")
        if not 0 <= channel < chosen.channels:
            raise ValueError(
                f"channel {channel} is outside 0..{chosen.channels - 1} of the {chosen.name} band"
            )
    if low > high:
        raise ValueError(f"channels {low}-{high}: the lowest is above the highest")
    return low, high


def config_plan(
    power: Optional[int],
    band: Union[str, int, None],
    channels: Union[Tuple[int, int], str, None],
    scan_time: Optional[int],
    new_address: Optional[int],
    new_baud: Optional[int],
    defaults: bool,
) -> List[Step]:
    """The writes of a config() call in the order they go, every value checked first."""
    if defaults:
        given = [power, band, channels, scan_time, new_address, new_baud]
        if any(v is not None for v in given):
            raise ValueError("defaults=True writes the whole default set: give no other value")
        address, dbm, freq, baud, scan = default_set()
        return [
            Step("address", address),
            Step("power", dbm),
            Step("frequencies", freq),
            Step("baud rate", baud),
            Step("scan time", scan),
        ]
    plan: List[Step] = []
    if new_address is not None:
        plan.append(Step("address", _in_range(new_address, "new_address", L.PARAM_ADDRESS)))
    if power is not None:
        plan.append(Step("power", _in_range(power, "power", L.PARAM_POWER, " (dBm)")))
    if channels is not None and band is None:
        raise ValueError("channels need the band they belong to")
    if band is not None:
        chosen = _band_of(band)
        low, high = (
            (0, chosen.channels - 1) if channels is None else _channels_of(channels, chosen)
        )
        pair = (ctypes.c_uint8(), ctypes.c_uint8())
        if L.library().VqUhf_FrequencyBytes(
            chosen.code, low, high, ctypes.byref(pair[0]), ctypes.byref(pair[1])
        ) != 0:
            raise ValueError(f"channels {low}-{high} of the {chosen.name} band are refused")
        plan.append(Step("frequencies", (pair[0].value, pair[1].value)))
    if new_baud is not None:
        plan.append(Step("baud rate", baud_code(new_baud, "new_baud")))
    if scan_time is not None:
        plan.append(Step("scan time", _in_range(scan_time, "scan_time", L.PARAM_SCAN_TIME,
                                                " (x 100 ms)")))
    return plan
