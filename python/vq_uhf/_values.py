"""Python values to the C arguments of the driver: hex texts, byte strings, passwords, names.

Only the width of each C argument is checked here (a value that does not fit would be cut
short silently by ctypes); the driver checks the ranges themselves and names them.
"""

from __future__ import annotations

import enum
import os
from typing import Optional, Tuple, Type, TypeVar, Union

# The COM numbers a port text may name (docs/ports.md): those of the fixed table and the
# registry. Numbers from 100 on are handed out by the driver to device paths in one process.
LOWEST_COM = 1
HIGHEST_COM = 99

# EPC Gen2 EPC bank layout: StoredCRC in word 0, the PC word in word 1, the EPC from word 2;
# the PC's bits 15-11 hold the EPC's length in words (at most 31).
PC_WORD = 1
EPC_FIRST_WORD = 2
PC_LENGTH_SHIFT = 11
PC_LENGTH_BITS = 0xF800
MAX_EPC_WORDS = 31

DataLike = Union[bytes, bytearray, memoryview, str]
PasswordLike = Union[int, bytes, bytearray, memoryview, str]
Mask = Optional[Tuple[int, int]]


class Bank(enum.IntEnum):
    """EPC Gen2 memory banks."""

    RESERVED = 0
    EPC = 1
    TID = 2
    USER = 3


class LockArea(enum.IntEnum):
    """What a lock applies to (SetCardProtect_G2's area)."""

    KILL = 0  # the kill password
    ACCESS = 1  # the access password
    EPC = 2
    TID = 3
    USER = 4


class LockLevel(enum.IntEnum):
    """Lock levels: bit 1 the password bit, bit 0 the permalock bit."""

    OPEN = 0
    PERMA_OPEN = 1
    SECURED = 2
    PERMA_SECURED = 3


class Condition(enum.IntEnum):
    """How inventory_6b compares a tag's memory with the data given."""

    EQUAL = 0
    UNEQUAL = 1
    GREATER = 2
    LESS = 3


BankLike = Union[Bank, int, str]
LockAreaLike = Union[LockArea, int, str]
LockLevelLike = Union[LockLevel, int, str]
ConditionLike = Union[Condition, int, str]


E = TypeVar("E", bound=enum.IntEnum)


def choice(kind: Type[E], value: Union[E, int, str], name: str) -> E:
    """An enum member from itself, its number or its name in any case ("tid", "perma-secured")."""
    if isinstance(value, bool):
        raise TypeError(f"{name} must be a {kind.__name__}, a name or a number, not a bool")
    if isinstance(value, str):
        key = value.strip().upper().replace("-", "_")
        if key in kind.__members__:
            return kind[key]
        names = ", ".join(m.name.lower().replace("_", "-") for m in kind)
        raise ValueError(f"{name} {value!r} is none of {names}")
    try:
        return kind(value)
    except ValueError:
        numbers = ", ".join(str(int(m)) for m in kind)
        raise ValueError(f"{name} {value!r} is none of {numbers}") from None


def integer(value: int, name: str, low: int, high: int) -> int:
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"{name} must be an int, not {type(value).__name__}")
    if not low <= value <= high:
        raise ValueError(f"{name} {value} is outside {low}..{high}")
    return value


def byte(value: int, name: str) -> int:
    return integer(value, name, 0, 0xFF)


def data(value: DataLike, name: str, max_bytes: int = 0xFF) -> bytes:
    """Bytes from bytes, bytearray, memoryview or a hex text ("30 08 33B2" or "300833B2")."""
    if isinstance(value, str):
        try:
            raw = bytes.fromhex(value)
        except ValueError:
            raise ValueError(f"{name} {value!r} is not hex digits, two per byte") from None
    elif isinstance(value, (bytes, bytearray, memoryview)):
        raw = bytes(value)
    else:
        raise TypeError(f"{name} must be bytes or a hex text, not {type(value).__name__}")
    if len(raw) > max_bytes:
        raise ValueError(f"{name} has {len(raw)} bytes, more than {max_bytes}")
    return raw


def epc(value: object, name: str = "epc") -> bytes:
    """A target EPC: a Tag, bytes or a hex text; None or "" for the first tag that answers."""
    if value is None:
        return b""
    tag_epc = getattr(value, "epc", None)
    if isinstance(tag_epc, str):
        value = tag_epc
    return data(value, name)  # type: ignore[arg-type]


def password(value: PasswordLike, name: str = "password") -> bytes:
    """Four bytes, most significant first, from an int, 4 bytes or 8 hex digits."""
    if isinstance(value, bool):
        raise TypeError(f"{name} must be an int, 4 bytes or 8 hex digits, not a bool")
    if isinstance(value, int):
        return integer(value, name, 0, 0xFFFFFFFF).to_bytes(4, "big")
    raw = data(value, name)
    if len(raw) != 4:
        raise ValueError(f"{name} must be 4 bytes (8 hex digits), not {len(raw)}")
    return raw


def iso6b_id(value: DataLike, size: int, name: str = "id") -> bytes:
    raw = data(value, name)
    if len(raw) != size:
        raise ValueError(f"{name} must be {size} bytes ({2 * size} hex digits), not {len(raw)}")
    return raw


def mask(value: Mask) -> Tuple[int, int, int]:
    """(flag, address, length) from None (no mask) or (address, length) in EPC bytes."""
    if value is None:
        return 0, 0, 0
    try:
        address, length = value
    except (TypeError, ValueError):
        raise TypeError("mask must be (address, length) in EPC bytes, or None") from None
    return 1, byte(address, "mask address"), byte(length, "mask length")


def refuse_nul(text: Union[str, bytes], name: str) -> None:
    """A NUL ends a C string: the library would see only what comes before it."""
    if "\0" in text if isinstance(text, str) else b"\0" in text:
        raise ValueError(f"{name} {text!r} holds a NUL character")


def c_path(value: Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"], name: str) -> bytes:
    """The bytes of a file or device path for the library; ValueError for one holding a NUL,
    which the library would cut short there."""
    raw = os.fsencode(value)
    refuse_nul(raw, name)
    return raw
