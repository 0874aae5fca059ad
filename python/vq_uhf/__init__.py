"""UHF RFID readers from Python, through the driver library libvq-uhfusbr.

    import vq_uhf

    with vq_uhf.open("auto") as reader:
        for tag in reader.inventory():
            tid = reader.read(tag, vq_uhf.Bank.TID, 0, 6)
            print(tag.epc, tid.hex().upper())

Every failure of a reader operation raises ReaderError (.code, .tag_error, .detail); no
method returns a result code. The library is the one named by VQ_UHF_LIBRARY, else the one
installed beside this package, else the system's. docs/python.md has the whole interface.
"""

import os

from ._errors import InventoryCutShort, ReaderError
from ._reader import Reader, Tag, open
from ._tables import Band
from ._values import Bank, Condition, LockArea, LockLevel


def trace(path):
    """Appends every frame the library sends and receives from now on to the file at path
    (as VQ_UHF_TRACE=FILE does; docs/ports.md); None turns the trace off. OSError when the file
    cannot be opened."""
    from . import _library

    lib = _library.library()
    if lib.VqUhf_SetTraceFile(None if path is None else os.fsencode(path)) != 0:
        raise OSError(_library.last_error_text())


def bands():
    """The frequency bands a reader knows (Band: code, name, base_khz, step_khz, channels)."""
    from . import _tables

    return list(_tables.bands())


def baud_rates():
    """The line rates a reader knows, in bit/s, slowest first."""
    from . import _tables

    return [bps for _, bps in _tables.baud_rates()]


__all__ = [
    "Band",
    "Bank",
    "Condition",
    "InventoryCutShort",
    "LockArea",
    "LockLevel",
    "Reader",
    "ReaderError",
    "Tag",
    "bands",
    "baud_rates",
    "open",
    "trace",
]
