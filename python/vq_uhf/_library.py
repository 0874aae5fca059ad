"""Loading libvq-uhfusbr and declaring its C functions for ctypes.

The declarations follow the library's headers (UHFReader_DLL_Head.h, vq_uhf_ext.h): argument
types and the buffer sizes stated beside the prototypes. Every reader fact (bands, rates,
ranges, texts) is asked of the library, never repeated here.
"""

from __future__ import annotations

import ctypes
import ctypes.util
import os
import sysconfig
import threading
from pathlib import Path
from typing import Any, Dict, List, Optional, Tuple

_BASENAME = "libvq-uhfusbr.so"

# Buffer sizes the header states beside the prototypes.
LIST_BYTES = 5001  # Inventory_G2's EPC list and inventory2_6B's ID list
ISO6B_ID_BYTES = 8
ISO6B_CONDITION_BYTES = 8
ISO6B_MAX_READ_BYTES = 32
PASSWORD_BYTES = 4

i32 = ctypes.c_int32
u8 = ctypes.c_uint8
p_i32 = ctypes.POINTER(i32)
p_u8 = ctypes.POINTER(u8)
p_char = ctypes.POINTER(ctypes.c_char_p)

# name: (restype, argtypes)
_PROTOTYPES: Dict[str, Tuple[Any, List[Any]]] = {
    "OpenComPort": (i32, [i32, p_u8, u8, p_i32]),
    "AutoOpenComPort": (i32, [p_i32, p_u8, u8, p_i32]),
    "CloseSpecComPort": (i32, [i32]),
    "GetReaderInformation": (i32, [p_u8, p_u8, p_u8, p_u8, p_u8, p_u8, p_u8, p_u8, i32]),
    "WriteComAdr": (i32, [p_u8, p_u8, i32]),
    "SetPowerDbm": (i32, [p_u8, u8, i32]),
    "Writedfre": (i32, [p_u8, p_u8, p_u8, i32]),
    "Writebaud": (i32, [p_u8, p_u8, i32]),
    "WriteScanTime": (i32, [p_u8, p_u8, i32]),
    "Inventory_G2": (i32, [p_u8, p_u8, p_i32, p_i32, i32]),
    "ReadCard_G2": (i32, [p_u8, p_u8, u8, u8, u8, p_u8, u8, u8, u8, p_u8, u8, p_i32, i32]),
    "WriteCard_G2": (i32, [p_u8, p_u8, u8, u8, u8, p_u8, p_u8, u8, u8, u8, i32, u8, p_i32, i32]),
    "WriteBlock_G2": (i32, [p_u8, p_u8, u8, u8, u8, p_u8, p_u8, u8, u8, u8, i32, u8, p_i32, i32]),
    "EraseCard_G2": (i32, [p_u8, p_u8, u8, u8, u8, p_u8, u8, u8, u8, u8, p_i32, i32]),
    "SetCardProtect_G2": (i32, [p_u8, p_u8, u8, u8, p_u8, u8, u8, u8, u8, p_i32, i32]),
    "DestroyCard_G2": (i32, [p_u8, p_u8, p_u8, u8, u8, u8, u8, p_i32, i32]),
    "WriteEPC_G2": (i32, [p_u8, p_u8, p_u8, u8, p_i32, i32]),
    "SetReadProtect_G2": (i32, [p_u8, p_u8, p_u8, u8, u8, u8, u8, p_i32, i32]),
    "SetMultiReadProtect_G2": (i32, [p_u8, p_u8, p_i32, i32]),
    "RemoveReadProtect_G2": (i32, [p_u8, p_u8, p_i32, i32]),
    "CheckReadProtected_G2": (i32, [p_u8, p_u8, p_i32, i32]),
    "SetEASAlarm_G2": (i32, [p_u8, p_u8, p_u8, u8, u8, u8, u8, u8, p_i32, i32]),
    "CheckEASAlarm_G2": (i32, [p_u8, p_i32, i32]),
    "LockUserBlock_G2": (i32, [p_u8, p_u8, p_u8, u8, u8, u8, u8, u8, p_i32, i32]),
    "Inventory_6B": (i32, [p_u8, p_u8, i32]),
    "inventory2_6B": (i32, [p_u8, u8, i32, u8, p_u8, p_u8, p_i32, i32]),
    "ReadCard_6B": (i32, [p_u8, p_u8, i32, u8, p_u8, p_i32, i32]),
    "WriteCard_6B": (i32, [p_u8, p_u8, i32, p_u8, u8, p_i32, p_i32, i32]),
    "LockByte_6B": (i32, [p_u8, p_u8, i32, p_i32, i32]),
    "CheckLock_6B": (i32, [p_u8, p_u8, i32, p_u8, p_i32, i32]),
    "VqUhf_LastErrorText": (ctypes.c_char_p, []),
    "VqUhf_SetTraceFile": (i32, [ctypes.c_char_p]),
    "VqUhf_PortOfDevice": (i32, [ctypes.c_char_p, p_i32]),
    "VqUhf_ResultText": (ctypes.c_char_p, [i32]),
    "VqUhf_TagErrorText": (ctypes.c_char_p, [i32]),
    "VqUhf_ResultCode": (i32, [ctypes.c_char_p]),
    "VqUhf_InventoryListState": (i32, [i32, i32]),
    "VqUhf_ParameterInForce": (i32, [i32]),
    "VqUhf_Band": (i32, [i32, p_char, p_i32, p_i32, p_i32]),
    "VqUhf_FrequencyBytes": (i32, [i32, i32, i32, p_u8, p_u8]),
    "VqUhf_FrequencyRange": (i32, [u8, u8, p_i32, p_i32, p_i32]),
    "VqUhf_Iso6bConditionMask": (i32, [i32]),
    "VqUhf_BaudRate": (i32, [i32, p_i32, p_i32]),
    "VqUhf_ParameterRange": (i32, [i32, p_i32, p_i32]),
    "VqUhf_DefaultParameters": (i32, [p_u8, p_u8, p_u8, p_u8, p_u8, p_u8]),
}

# vq_uhf_ext.h's parameter numbers of VqUhf_ParameterRange.
PARAM_ADDRESS = 0
PARAM_POWER = 1
PARAM_SCAN_TIME = 2


def _installed_candidates() -> List[str]:
    """The library of the same installation: this package lies in
    PREFIX/lib/python3/dist-packages/vq_uhf, the library in PREFIX/lib or PREFIX/lib/<arch>."""
    here = Path(__file__).resolve().parent
    parents = here.parents
    if len(parents) < 4 or parents[0].name not in ("dist-packages", "site-packages"):
        return []
    if not parents[1].name.startswith("python3") or parents[2].name != "lib":
        return []
    libdir = parents[2]
    folders = [libdir]
    multiarch = sysconfig.get_config_var("MULTIARCH")
    if multiarch:
        folders.insert(0, libdir / multiarch)
    found: List[Path] = []
    for folder in folders:
        found += [folder / _BASENAME, *sorted(folder.glob(_BASENAME + ".*"))]
    return [str(p) for p in found if p.is_file()]


def _load() -> ctypes.CDLL:
    tried: List[str] = []
    explicit = os.environ.get("VQ_UHF_LIBRARY")
    if explicit:
        # A library named on purpose is the only one: another would hide the mistake.
        candidates = [explicit]
    else:
        candidates = _installed_candidates()
        system = ctypes.util.find_library("vq-uhfusbr")
        candidates += [system] if system else []
        candidates.append(_BASENAME)
    for path in candidates:
        try:
            return ctypes.CDLL(path)
        except OSError as e:
            tried.append(f"{path}: {e}")
    where = "VQ_UHF_LIBRARY" if explicit else "the installation or the system"
    raise OSError(
        f"vq_uhf: cannot load libvq-uhfusbr from {where} ("
        + "; ".join(tried)
        + "); set VQ_UHF_LIBRARY to the library's path"
    )


def _declare(lib: ctypes.CDLL) -> ctypes.CDLL:
    for name, (restype, argtypes) in _PROTOTYPES.items():
        try:
            fn = getattr(lib, name)
        except AttributeError:
            raise OSError(
                f"vq_uhf: {lib._name} lacks {name}: it is not the libvq-uhfusbr this package "
                "was made for"
            ) from None
        fn.restype = restype
        fn.argtypes = argtypes
    return lib


_lock = threading.Lock()
_lib: Optional[ctypes.CDLL] = None


def library() -> Any:
    """The loaded and declared library (loaded on first use)."""
    global _lib
    with _lock:
        if _lib is None:
            _lib = _declare(_load())
        return _lib


def text(raw: Optional[bytes]) -> str:
    return raw.decode("utf-8", "replace") if raw else ""


def last_error_text() -> str:
    return text(library().VqUhf_LastErrorText())
