"""UHF RFID readers from Python, through the driver library libvq-uhfusbr.

    import vq_uhf

    with vq_uhf.open("auto") as reader:
        for tag in reader.inventory():
            tid = reader.read(tag, vq_uhf.Bank.TID, 0, 6)
            print(tag.epc, tid.hex().upper())

Every failure of a reader operation raises ReaderError (.code, .tag_error, .detail) or one of
its subclasses (NoTagError, TagError, ReaderTimeoutError, PortError, SeveralTagsError); no
method returns a result code. The library is the one named by VQ_UHF_LIBRARY, else the one
installed beside this package, else the system's. docs/python.md has the whole interface.
"""

from __future__ import annotations

import os
from typing import List, Union

from ._errors import (
    InventoryCutShort,
    NoTagError,
    PortError,
    ReaderError,
    ReaderTimeoutError,
    SeveralTagsError,
    TagError,
)
from ._presence import TagEvent
from ._reader import Reader, Tag, open
from ._streams import EventStream, Read
from ._tables import Band
from ._values import Bank, Condition, LockArea, LockLevel

# The version of the project (CMakeLists.txt's project()), which pip's metadata takes from here.
__version__ = "0.1.0"


def trace(path: Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]", None]) -> None:
    """Appends every frame the library sends and receives from now on to the file at path
    (as VQ_UHF_TRACE=FILE does; docs/ports.md); None turns the trace off. OSError when the file
    cannot be opened, ValueError for a path holding a NUL."""
    from . import _library
    from . import _values

    raw = None if path is None else _values.c_path(path, "trace path")
    lib = _library.library()
    if lib.VqUhf_SetTraceFile(raw) != 0:
        raise OSError(_library.last_error_text())


def bands() -> List[Band]:
    """The frequency bands a reader knows (Band: code, name, base_khz, step_khz, channels)."""
    from . import _tables

    return list(_tables.bands())


def baud_rates() -> List[int]:
    """The line rates a reader knows, in bit/s, slowest first."""
    from . import _tables

    return [bps for _, bps in _tables.baud_rates()]


__all__ = [
    "Band",
    "Bank",
    "Condition",
    "EventStream",
    "InventoryCutShort",
    "LockArea",
    "LockLevel",
    "NoTagError",
    "PortError",
    "Read",
    "Reader",
    "ReaderError",
    "ReaderTimeoutError",
    "SeveralTagsError",
    "Tag",
    "TagEvent",
    "TagError",
    "bands",
    "baud_rates",
    "open",
    "trace",
]

# Tracebacks and reprs name the classes where a script finds them: vq_uhf.ReaderError, not
# vq_uhf._errors.ReaderError.
for _name in __all__:
    _item = globals()[_name]
    if isinstance(_item, type):
        _item.__module__ = __name__
del _name, _item
