"""A reader port opened through libvq-uhfusbr, with the driver's operations in Python's shape."""

from __future__ import annotations

import ctypes
import dataclasses
import os
import threading
import warnings
from typing import Any, Dict, Iterable, Iterator, List, Optional, Sequence, Tuple, Union

from . import _library as L
from . import _tables
from . import _values as V
from . import _streams
from ._errors import InventoryCutShort, ReaderError, SeveralTagsError, error
from ._filters import EpcFilter
from ._presence import PresenceTracker, new_run_id
from ._streams import EventStream, Read
from ._values import BankLike, DataLike, Mask, PasswordLike

_NO_TAG = "NoTag"


@dataclasses.dataclass(frozen=True)
class Tag:
    """A tag of an inventory: its EPC as upper-case hex, the EPC's length in bytes, and its PC
    word (the EPC bank's word 1) when it was read (inventory(pc=True)), else None."""

    epc: str
    length: int
    pc: Optional[int] = None


# A tag to address: a Tag, its EPC as bytes or hex; None or "" for the first tag that answers.
Target = Union[Tag, bytes, bytearray, memoryview, str, None]
# What open() takes as a port.
PortLike = Union[int, str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]


def _buffer(raw: bytes) -> ctypes.Array[ctypes.c_uint8]:
    """A writable C byte array holding raw; never empty (the driver wants a pointer)."""
    buf = (ctypes.c_uint8 * max(1, len(raw)))()
    ctypes.memmove(buf, raw, len(raw))
    return buf


_PORT_WORDS = "a COM number 1 to 99, 'auto' or a device path (/dev/ttyUSB0, /dev/serial/by-id/...)"
_DIGITS = frozenset("0123456789")
_HEX_DIGITS = frozenset("0123456789abcdefABCDEF")


def _com_number_of(text: str) -> Optional[int]:
    """The COM number a port text names as `vq-uhf --port` reads it: decimal digits, or hex
    digits after 0x, 1 to 99, nothing around them (no blank, sign or "COM"); else None."""
    body, allowed, base = text, _DIGITS, 10
    if len(text) > 2 and text[0] == "0" and text[1] in "xX":
        body, allowed, base = text[2:], _HEX_DIGITS, 16
    digits = body[1:] if body.startswith("-") else body
    if not digits or not set(digits) <= allowed:
        return None
    number = int(body, base)
    return number if V.LOWEST_COM <= number <= V.HIGHEST_COM else None


def _port_kind(port: PortLike) -> Tuple[str, Any]:
    """("auto", None), ("com", n) or ("path", bytes) for open()'s port argument.

    A text (or bytes) is read as the command line reads --port: "auto", a COM number, or a
    device path, which has a "/" in it; anything else is refused, so that "COM3", " 3" or a
    name missing its folder never reaches the driver. An os.PathLike is a device path."""
    if isinstance(port, bool):
        raise TypeError(f"port must be {_PORT_WORDS}, not a bool")
    if isinstance(port, int):
        return "com", V.integer(port, "port", -(2**31), 2**31 - 1)
    if isinstance(port, (str, bytes)):
        text = port if isinstance(port, str) else os.fsdecode(port)
        V.refuse_nul(text, "port")
        if text == "auto":
            return "auto", None
        number = _com_number_of(text)
        if number is not None:
            return "com", number
        if "/" not in text:
            raise ValueError(f"port must be {_PORT_WORDS}, not {text!r}")
        return "path", V.c_path(text, "port")
    if isinstance(port, os.PathLike):
        return "path", V.c_path(port, "port")
    raise TypeError(f"port must be {_PORT_WORDS}, not {type(port).__name__}")


def open(port: PortLike, baud: Optional[int] = None, address: int = 0xFF) -> Reader:
    """Opens a reader port and returns its Reader (a context manager that closes it).

    port: a COM number (docs/ports.md), "auto" (the first port where a reader answers) or a
    device path such as /dev/ttyUSB0 or a /dev/serial/by-id/... link; a text is read as
    `vq-uhf --port` reads it (ValueError for one it refuses).
    baud: the line rate in bit/s; None for the rate a reader ships with.
    address: the reader address to talk to; 0xFF reaches any reader, and the Reader then
    talks to the address the reader answered from.
    Raises PortError when the port cannot be opened or no reader answers.
    """
    kind, value = _port_kind(port)
    lib = L.library()
    baud_code = _tables.default_baud_code() if baud is None else _tables.baud_code(baud)
    adr = ctypes.c_uint8(V.byte(address, "address"))
    handle = ctypes.c_int32(-1)
    device = ""
    if kind == "path":
        device = os.fsdecode(value)
        com = ctypes.c_int32(-1)
        r = lib.VqUhf_PortOfDevice(value, ctypes.byref(com))
        if r != 0:
            raise error(
                f"finding the COM number of {value.decode(errors='replace')}",
                r,
                detail=L.last_error_text(),
                opening=True,
            )
        kind, value = "com", com.value
    if kind == "auto":
        com = ctypes.c_int32(-1)
        r = lib.AutoOpenComPort(ctypes.byref(com), ctypes.byref(adr), baud_code, ctypes.byref(handle))
        what = "opening a reader port (auto)"
    else:
        r = lib.OpenComPort(value, ctypes.byref(adr), baud_code, ctypes.byref(handle))
        what = f"opening COM{value}"
    if r != 0:
        # 0x35 hands back the handle of a port another Reader of this process holds: not ours.
        raise error(what, r, detail=L.last_error_text(), opening=True)
    # adr now holds the address the reader answered from, also after an open at 0xFF.
    return Reader(handle.value, adr.value, baud_code, device)


class Reader:
    """An open reader port. Every method makes driver calls and raises ReaderError when one
    fails; none returns a result code. Safe to share between threads (calls take turns)."""

    def __init__(self, handle: int, address: int, baud_code: int, device: str = "") -> None:
        self._lib = L.library()
        self._handle = handle
        self._device = device
        self._address = address
        self._baud_code = baud_code
        self._lock = threading.RLock()
        self._closed = False

    # --- the port

    @property
    def port(self) -> int:
        """The COM number of the port (the driver's handle)."""
        return self._handle

    @property
    def device(self) -> str:
        """The device path open() was given, "" when it was given a COM number or "auto"."""
        return self._device

    @property
    def address(self) -> int:
        """The reader address the next call goes to (the one the reader last answered from)."""
        return self._address

    @property
    def closed(self) -> bool:
        return self._closed

    def close(self) -> None:
        """Closes the port; a second close does nothing."""
        with self._lock:
            if self._closed:
                return
            self._closed = True
            r = self._lib.CloseSpecComPort(self._handle)
        if r != 0:
            raise error(f"closing COM{self._handle}", r, detail=L.last_error_text())

    def __enter__(self) -> Reader:
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def __del__(self) -> None:
        # A forgotten Reader gives its port back when collected; nothing to report then.
        if not getattr(self, "_closed", True):
            self._closed = True
            try:
                self._lib.CloseSpecComPort(self._handle)
            except Exception:  # the interpreter may be shutting down
                pass

    def __repr__(self) -> str:
        state = "closed" if self._closed else f"address 0x{self._address:02X}"
        return f"<vq_uhf.Reader COM{self._handle} {state}>"

    # --- calling the driver

    def _call(
        self,
        what: str,
        fn: Any,
        *args: Any,
        tag_error: Optional[ctypes.c_int32] = None,
        ok: Sequence[int] = (0,),
    ) -> int:
        """fn(&address, *args, handle) under the lock; raises unless the result is in ok."""
        with self._lock:
            if self._closed:
                raise ValueError(f"{what}: the Reader of COM{self._handle} is closed")
            adr = ctypes.c_uint8(self._address)
            r: int = fn(ctypes.byref(adr), *args, self._handle)
            self._address = adr.value
            detail = L.last_error_text() if r not in ok else ""
        if r not in ok:
            tag = tag_error.value if tag_error is not None and tag_error.value != -1 else None
            raise error(what, r, tag_error=tag, detail=detail)
        return r

    def _tag_call(self, what: str, fn: Any, *args: Any, ok: Sequence[int] = (0,)) -> int:
        """Like _call for the functions whose last argument before the handle is errorCode."""
        err = ctypes.c_int32(-1)
        return self._call(what, fn, *args, ctypes.byref(err), tag_error=err, ok=ok)

    @staticmethod
    def _target(epc: Target, mask: Mask) -> Tuple[Any, int, int, int, int]:
        raw = V.epc(epc)
        flag, mask_address, mask_length = V.mask(mask)
        return _buffer(raw), len(raw), mask_address, mask_length, flag

    # --- reader information and settings

    def info(self) -> Dict[str, Any]:
        """The reader's information, as `vq-uhf info --json` gives it: port, address, version
        ("MM.mm"), type, protocols, band (code), band_name, min_channel, max_channel, min_mhz,
        max_mhz, power (dBm), scan_time (x 100 ms) and baud (bit/s)."""
        version = (ctypes.c_uint8 * 2)()
        reader_type, protocols, dmaxfre, dminfre, power, scan = (ctypes.c_uint8() for _ in range(6))
        self._call(
            "reading the reader information",
            self._lib.GetReaderInformation,
            version,
            ctypes.byref(reader_type),
            ctypes.byref(protocols),
            ctypes.byref(dmaxfre),
            ctypes.byref(dminfre),
            ctypes.byref(power),
            ctypes.byref(scan),
        )
        band, low, high = _tables.frequency_range(dmaxfre.value, dminfre.value)
        known = _tables.band(band)
        return {
            "port": self._handle,
            "address": self._address,
            "version": f"{version[0]:02d}.{version[1]:02d}",
            "type": reader_type.value,
            "protocols": protocols.value,
            "band": band,
            "band_name": known.name if known else None,
            "min_channel": low,
            "max_channel": high,
            "min_mhz": known.mhz(low) if known else None,
            "max_mhz": known.mhz(high) if known else None,
            "power": power.value,
            "scan_time": scan.value,
            "baud": _tables.bits_per_second(self._baud_code),
        }

    def config(
        self,
        power: Optional[int] = None,
        band: Union[str, int, None] = None,
        channels: Union[Tuple[int, int], str, None] = None,
        scan_time: Optional[int] = None,
        new_address: Optional[int] = None,
        new_baud: Optional[int] = None,
        defaults: bool = False,
    ) -> Dict[str, Any]:
        """Writes reader settings as `vq-uhf config` does and returns info() read back after.

        power: dBm; band: a band's name (any case) or code, with channels=(min, max) of that
        band (the whole band when left out); scan_time: x 100 ms; new_address: the reader's
        new address; new_baud: its new line rate in bit/s; defaults=True: the default set that
        the window's "Default Parameter" writes (alone). No argument: only the read-back.

        Every value is checked before anything is sent (ValueError naming the range). The
        writes go in the window's order (address, power, frequencies, baud rate, scan time),
        each attempted whatever the one before returned; the calls after a new address go to
        it, and after a new rate the port follows the reader. When a write fails, the settings
        are still read back, then ReaderError is raised for the first failed write with
        .results (every write's result code by name) and .info (the read-back, or None).
        """
        plan = _tables.config_plan(
            power=power,
            band=band,
            channels=channels,
            scan_time=scan_time,
            new_address=new_address,
            new_baud=new_baud,
            defaults=defaults,
        )
        results = {}
        failures = []
        for step in plan:
            r = self._write_parameter(step)
            results[step.name] = r
            if r != 0:
                failures.append((step, r, L.last_error_text()))
        if not failures:
            return self.info()
        try:
            info = self.info()
        except ReaderError:
            info = None
        step, code, detail = failures[0]
        others = ", ".join(f"{s.name} 0x{r:02X}" for s, r, _ in failures[1:])
        failure = error(
            f"writing the {step.name}" + (f" (also failed: {others})" if others else ""),
            code,
            detail=detail,
        )
        failure.results = results  # type: ignore[attr-defined]
        failure.info = info  # type: ignore[attr-defined]
        raise failure

    def _write_parameter(self, step: _tables.Step) -> int:
        """One write of a config plan; its result code, raising nothing."""
        lib = self._lib
        with self._lock:
            if self._closed:
                raise ValueError(f"writing the {step.name}: the Reader of COM{self._handle} is closed")
            adr = ctypes.c_uint8(self._address)
            h = self._handle
            r: int
            if step.name == "address":
                new = ctypes.c_uint8(step.value)
                r = lib.WriteComAdr(ctypes.byref(adr), ctypes.byref(new), h)
            elif step.name == "power":
                r = lib.SetPowerDbm(ctypes.byref(adr), step.value, h)
            elif step.name == "frequencies":
                high, low = (ctypes.c_uint8(b) for b in step.value)
                r = lib.Writedfre(ctypes.byref(adr), ctypes.byref(high), ctypes.byref(low), h)
            elif step.name == "baud rate":
                code = ctypes.c_uint8(step.value)
                r = lib.Writebaud(ctypes.byref(adr), ctypes.byref(code), h)
            else:
                scan = ctypes.c_uint8(step.value)
                r = lib.WriteScanTime(ctypes.byref(adr), ctypes.byref(scan), h)
            self._address = adr.value
            if lib.VqUhf_ParameterInForce(r):
                # The reader answers to the new address from now on; the driver has moved the
                # port to the new rate together with the reader.
                if step.name == "address":
                    self._address = step.value
                elif step.name == "baud rate":
                    self._baud_code = step.value
            return r

    # --- EPC Gen2

    def inventory(self, pc: bool = False) -> List[Tag]:
        """The EPC Gen2 tags in the field, in the order the reader reported them.

        pc=True also reads each tag's PC word (one read per tag, addressed by its EPC); a tag
        that does not answer that read keeps pc None. An answer cut short (scan time over, the
        reader's memory full, the list full) gives the tags received with an InventoryCutShort
        warning; an empty field gives []."""
        tags, r = self._inventory("inventory")
        self._warn_if_cut_short("inventory", r, len(tags), iso6b=False)
        if pc:
            tags = [dataclasses.replace(tag, pc=self._pc_or_none(tag)) for tag in tags]
        return tags

    def reads(
        self,
        duration: Optional[float] = None,
        match: Union[str, Iterable[str], None] = None,
        epc_prefix: Union[str, Iterable[str], None] = None,
        exclude_prefix: Union[str, Iterable[str], None] = None,
    ) -> Iterator["Read"]:
        """Inventory rounds back to back, for duration seconds (None: until the loop stops),
        yielding every read that passes the filter (Read: time, round, index, epc, port, device,
        uri). epc_prefix, exclude_prefix: hex prefixes (one or a list) to keep, to leave out;
        match: GS1 EPC pattern URIs (one or a list; SGTIN-96, SSCC-96, GID-96), which also set
        each read's uri. A failed round warns once (RuntimeWarning) and the rounds go on.
        ValueError for a bad prefix or pattern, naming the part at fault."""
        keep = EpcFilter(match, epc_prefix, exclude_prefix)
        _streams.duration_of(duration)
        return _streams.reads(self, duration, keep)

    def events(
        self,
        depart_after: float = 5.0,
        duration: Optional[float] = None,
        max_tags: int = 100000,
        interval: Optional[float] = None,
        match: Union[str, Iterable[str], None] = None,
        epc_prefix: Union[str, Iterable[str], None] = None,
        exclude_prefix: Union[str, Iterable[str], None] = None,
    ) -> "EventStream":
        """Inventory rounds back to back as tag events (TagEvent: id, event, time, epc, port,
        device, first_seen, last_seen, reads, reason, uri): "arrived" on a tag's first read that
        passes the filter, "departed" once it was not read for depart_after seconds (0.1 to
        86400; at most one round late; failed rounds do not count as absence), and with
        interval (seconds) an "interval" event per present tag every interval. At most max_tags
        tags are present; a new one beyond makes the one seen longest ago depart ("evicted").
        After duration seconds, or at the stream's close(), every present tag departs ("end").
        The filter arguments are those of reads(). docs/python.md has the rules."""
        keep = EpcFilter(match, epc_prefix, exclude_prefix)
        after = _streams.seconds(depart_after, "depart_after")
        every = _streams.seconds(interval, "interval", optional=True)
        if isinstance(max_tags, bool) or not isinstance(max_tags, int):
            raise TypeError(f"max_tags must be an int, not {type(max_tags).__name__}")
        if max_tags < 1:
            raise ValueError(f"max_tags must be at least 1, not {max_tags}")
        tracker = PresenceTracker(after, max_tags, every, new_run_id(), self._handle, self._device)
        return _streams.EventStream(self, tracker, keep, _streams.duration_of(duration))

    def _inventory(self, what: str) -> Tuple[List[Tag], int]:
        """The tags of one inventory and its result (one that carries a list)."""
        buf = (ctypes.c_uint8 * L.LIST_BYTES)()
        total, count = ctypes.c_int32(0), ctypes.c_int32(0)
        r = self._call(
            what,
            self._lib.Inventory_G2,
            buf,
            ctypes.byref(total),
            ctypes.byref(count),
            ok=_tables.inventory_results(iso6b=False),
        )
        tags: List[Tag] = []
        at, end = 0, min(max(total.value, 0), L.LIST_BYTES)
        while len(tags) < count.value and at < end:
            length = buf[at]
            if at + 1 + length > end:
                break
            tags.append(Tag(bytes(buf[at + 1 : at + 1 + length]).hex().upper(), length))
            at += 1 + length
        return tags, r

    def _pc_or_none(self, tag: Tag) -> Optional[int]:
        try:
            word = self.read(tag, V.Bank.EPC, V.PC_WORD, 1)
        except ReaderError:
            return None
        return int.from_bytes(word, "big")

    def _warn_if_cut_short(self, what: str, result: int, count: int, iso6b: bool) -> None:
        if self._lib.VqUhf_InventoryListState(result, 1 if iso6b else 0) == 2:
            warnings.warn(
                InventoryCutShort(what, result, L.last_error_text(), count), stacklevel=3
            )

    def read(
        self,
        epc: Target,
        bank: BankLike,
        address: int,
        words: int,
        password: PasswordLike = 0,
        mask: Mask = None,
    ) -> bytes:
        """Reads `words` words from word `address` of a memory bank (Bank, its name or number)
        of the tag with this EPC (a Tag, bytes or hex; None or "" for the first tag that
        answers); mask=(address, length) chooses the tag by those EPC bytes only."""
        epc_buf, epc_len, m_adr, m_len, m_flag = self._target(epc, mask)
        bank = V.choice(V.Bank, bank, "bank")
        words = V.byte(words, "words")
        data = (ctypes.c_uint8 * max(1, 2 * words))()
        self._tag_call(
            "reading tag memory",
            self._lib.ReadCard_G2,
            epc_buf,
            bank,
            V.byte(address, "address"),
            words,
            _buffer(V.password(password)),
            m_adr,
            m_len,
            m_flag,
            data,
            epc_len,
        )
        return bytes(data[: 2 * words])

    def write(
        self,
        epc: Target,
        bank: BankLike,
        address: int,
        data: DataLike,
        password: PasswordLike = 0,
        block: bool = False,
        mask: Mask = None,
    ) -> None:
        """Writes whole words (bytes or hex, an even count) from word `address` of a memory
        bank of one tag; block=True uses the block write command."""
        epc_buf, epc_len, m_adr, m_len, m_flag = self._target(epc, mask)
        raw = V.data(data, "data")
        fn = self._lib.WriteBlock_G2 if block else self._lib.WriteCard_G2
        self._tag_call(
            "block-writing tag memory" if block else "writing tag memory",
            fn,
            epc_buf,
            V.choice(V.Bank, bank, "bank"),
            V.byte(address, "address"),
            len(raw),
            _buffer(raw),
            _buffer(V.password(password)),
            m_adr,
            m_len,
            m_flag,
            0,
            epc_len,
        )

    def erase(
        self,
        epc: Target,
        bank: BankLike,
        address: int,
        words: int,
        password: PasswordLike = 0,
        mask: Mask = None,
    ) -> None:
        """Sets `words` words from word `address` of a memory bank of one tag to zero."""
        epc_buf, epc_len, m_adr, m_len, m_flag = self._target(epc, mask)
        self._tag_call(
            "erasing tag memory",
            self._lib.EraseCard_G2,
            epc_buf,
            V.choice(V.Bank, bank, "bank"),
            V.byte(address, "address"),
            V.byte(words, "words"),
            _buffer(V.password(password)),
            m_adr,
            m_len,
            m_flag,
            epc_len,
        )

    def lock(
        self,
        epc: Target,
        area: V.LockAreaLike,
        level: V.LockLevelLike,
        password: PasswordLike = 0,
        mask: Mask = None,
    ) -> None:
        """Sets the lock of a password or memory bank (LockArea or its name) of one tag to a
        LockLevel (or its name: "open", "secured", "perma-open", "perma-secured"). The perma
        levels are for good."""
        epc_buf, epc_len, m_adr, m_len, m_flag = self._target(epc, mask)
        self._tag_call(
            "locking",
            self._lib.SetCardProtect_G2,
            epc_buf,
            V.choice(V.LockArea, area, "area"),
            V.choice(V.LockLevel, level, "level"),
            _buffer(V.password(password)),
            m_adr,
            m_len,
            m_flag,
            epc_len,
        )

    def kill(self, epc: Target, kill_password: PasswordLike, mask: Mask = None) -> None:
        """Kills one tag: it never answers again."""
        epc_buf, epc_len, m_adr, m_len, m_flag = self._target(epc, mask)
        self._tag_call(
            "killing the tag",
            self._lib.DestroyCard_G2,
            epc_buf,
            _buffer(V.password(kill_password, "kill_password")),
            m_adr,
            m_len,
            m_flag,
            epc_len,
        )

    def write_epc(
        self,
        new_epc: DataLike,
        password: PasswordLike = 0,
        any: bool = False,
        target: Target = None,
    ) -> None:
        """Writes a new EPC (whole words, 1 to 31) into a tag.

        Without a target the reader writes whichever tag answers first, so an inventory comes
        first, as `vq-uhf write-epc` does it: more than one tag in the field raises
        SeveralTagsError and nothing is written, unless any=True.

        target (a Tag, or its EPC as bytes or hex) writes that tag only: its EPC bank from word
        2 when the length stays, else from word 1 with the PC word's length bits set to the
        new length (its other bits kept), in one request, so that the tag answers with exactly
        the new EPC. The PC is read first (with the password) for that."""
        raw = V.data(new_epc, "new_epc")
        if not raw or len(raw) % 2 or len(raw) // 2 > V.MAX_EPC_WORDS:
            raise ValueError(
                f"new_epc has {len(raw)} bytes, not whole words from 1 to {V.MAX_EPC_WORDS}"
            )
        if target is not None:
            if any:
                raise ValueError("any=True writes whichever tag answers; a target is one tag")
            self._write_epc_of(V.epc(target, "target"), raw, password)
            return
        if not any:
            tags, _ = self._inventory("the inventory before writing the EPC")
            epcs = list(dict.fromkeys(tag.epc for tag in tags))
            if len(epcs) > 1:
                raise SeveralTagsError("writing the EPC", epcs)
        self._tag_call(
            "writing the EPC",
            self._lib.WriteEPC_G2,
            _buffer(V.password(password)),
            _buffer(raw),
            len(raw),
        )

    def _write_epc_of(self, old: bytes, new: bytes, password: PasswordLike) -> None:
        if not old:
            raise ValueError("target must name a tag by its EPC")
        if len(old) == len(new):
            self.write(old, V.Bank.EPC, V.EPC_FIRST_WORD, new, password)
            return
        # The PC and the EPC in one request: the target is the old EPC, which a second request
        # would no longer find.
        pc = int.from_bytes(self.read(old, V.Bank.EPC, V.PC_WORD, 1, password), "big")
        pc = (pc & ~V.PC_LENGTH_BITS) | (len(new) // 2) << V.PC_LENGTH_SHIFT
        self.write(old, V.Bank.EPC, V.PC_WORD, pc.to_bytes(2, "big") + new, password)

    def protect(self, epc: Target, password: PasswordLike, mask: Mask = None) -> None:
        """Read-protects one tag (it then answers nothing until unprotected)."""
        epc_buf, epc_len, m_adr, m_len, m_flag = self._target(epc, mask)
        self._tag_call(
            "read-protecting the tag",
            self._lib.SetReadProtect_G2,
            epc_buf,
            _buffer(V.password(password)),
            m_adr,
            m_len,
            m_flag,
            epc_len,
        )

    def protect_any(self, password: PasswordLike) -> None:
        """Read-protects the first tag that answers in the field."""
        self._tag_call(
            "read-protecting the tag in the field",
            self._lib.SetMultiReadProtect_G2,
            _buffer(V.password(password)),
        )

    def unprotect(self, password: PasswordLike) -> None:
        """Lifts the read protection of the first read-protected tag in the field."""
        self._tag_call(
            "lifting the read protection",
            self._lib.RemoveReadProtect_G2,
            _buffer(V.password(password)),
        )

    def protect_status(self) -> bool:
        """Whether the first tag in the field is read-protected."""
        state = ctypes.c_uint8(0)
        self._tag_call(
            "checking the read protection", self._lib.CheckReadProtected_G2, ctypes.byref(state)
        )
        return state.value == 1

    def eas_set(self, epc: Target, password: PasswordLike, mask: Mask = None) -> None:
        """Sets the EAS alarm bit of one tag."""
        self._eas(epc, password, mask, 1)

    def eas_clear(self, epc: Target, password: PasswordLike, mask: Mask = None) -> None:
        """Clears the EAS alarm bit of one tag."""
        self._eas(epc, password, mask, 0)

    def _eas(self, epc: Target, password: PasswordLike, mask: Mask, flag: int) -> None:
        epc_buf, epc_len, m_adr, m_len, m_flag = self._target(epc, mask)
        self._tag_call(
            "setting the EAS alarm" if flag else "clearing the EAS alarm",
            self._lib.SetEASAlarm_G2,
            epc_buf,
            _buffer(V.password(password)),
            m_adr,
            m_len,
            m_flag,
            flag,
            epc_len,
        )

    def eas_check(self) -> bool:
        """Whether a tag with the EAS alarm bit set is in the field."""
        no_tag = _tables.result_code(_NO_TAG)
        r = self._tag_call("checking the EAS alarm", self._lib.CheckEASAlarm_G2, ok=(0, no_tag))
        return r == 0

    def lock_block(
        self, epc: Target, address: int, password: PasswordLike = 0, mask: Mask = None
    ) -> None:
        """Permanently locks the two user-memory words at the even word `address` of one tag."""
        epc_buf, epc_len, m_adr, m_len, m_flag = self._target(epc, mask)
        self._tag_call(
            "locking the user block",
            self._lib.LockUserBlock_G2,
            epc_buf,
            _buffer(V.password(password)),
            m_adr,
            m_len,
            m_flag,
            V.byte(address, "address"),
            epc_len,
        )

    # --- ISO 18000-6B

    def inventory_6b(
        self,
        condition: Optional[V.ConditionLike] = None,
        address: int = 0,
        data: Optional[DataLike] = None,
    ) -> List[str]:
        """The IDs (16 upper-case hex digits) of 18000-6B tags. Without a condition: the first
        tag in the field ([] for none). With one (Condition or its name: equal, unequal,
        greater, less): every tag whose memory bytes from `address` compare with `data` (1 to
        8 bytes) as it says. An answer cut short warns as inventory() does."""
        lib = self._lib
        if condition is None:
            if data is not None:
                raise ValueError("data needs a condition")
            ident = (ctypes.c_uint8 * L.ISO6B_ID_BYTES)()
            no_tag = _tables.result_code(_NO_TAG)
            r = self._call("6B inventory", lib.Inventory_6B, ident, ok=(0, no_tag))
            return [] if r == no_tag else [bytes(ident).hex().upper()]
        condition = V.choice(V.Condition, condition, "condition")
        raw = V.data(b"" if data is None else data, "data", L.ISO6B_CONDITION_BYTES)
        if not raw:
            raise ValueError(f"data must hold 1 to {L.ISO6B_CONDITION_BYTES} bytes to compare")
        content = _buffer(raw.ljust(L.ISO6B_CONDITION_BYTES, b"\0"))
        ids = (ctypes.c_uint8 * L.LIST_BYTES)()
        count = ctypes.c_int32(0)
        r = self._call(
            "6B inventory by condition",
            lib.inventory2_6B,
            condition,
            V.integer(address, "address", -(2**31), 2**31 - 1),
            lib.VqUhf_Iso6bConditionMask(len(raw)),
            content,
            ids,
            ctypes.byref(count),
            ok=_tables.inventory_results(iso6b=True),
        )
        n = min(max(count.value, 0), L.LIST_BYTES // L.ISO6B_ID_BYTES)
        size = L.ISO6B_ID_BYTES
        found = [bytes(ids[i * size : (i + 1) * size]).hex().upper() for i in range(n)]
        self._warn_if_cut_short("6B inventory by condition", r, len(found), iso6b=True)
        return found

    def read_6b(self, id: DataLike, address: int, count: int) -> bytes:
        """Reads `count` bytes (1 to 32, as `vq-uhf 6b read --count`) from byte `address` of
        an 18000-6B tag."""
        count = V.integer(count, "count", 1, L.ISO6B_MAX_READ_BYTES)
        data = (ctypes.c_uint8 * max(L.ISO6B_MAX_READ_BYTES, count))()
        self._tag_call(
            "reading 6B tag memory",
            self._lib.ReadCard_6B,
            _buffer(V.iso6b_id(id, L.ISO6B_ID_BYTES)),
            V.integer(address, "address", -(2**31), 2**31 - 1),
            count,
            data,
        )
        return bytes(data[:count])

    def write_6b(self, id: DataLike, address: int, data: DataLike) -> None:
        """Writes bytes from byte `address` of an 18000-6B tag. A write that stops at a locked
        byte raises ReaderError whose .written counts the bytes written before it."""
        raw = V.data(data, "data")
        written = ctypes.c_int32(-1)
        try:
            self._tag_call(
                "writing 6B tag memory",
                self._lib.WriteCard_6B,
                _buffer(V.iso6b_id(id, L.ISO6B_ID_BYTES)),
                V.integer(address, "address", -(2**31), 2**31 - 1),
                _buffer(raw),
                len(raw),
                ctypes.byref(written),
            )
        except ReaderError as e:
            e.written = max(written.value, 0)  # type: ignore[attr-defined]
            raise

    def lock_6b(self, id: DataLike, address: int) -> None:
        """Permanently locks one byte of an 18000-6B tag against writes."""
        self._tag_call(
            "locking the 6B byte",
            self._lib.LockByte_6B,
            _buffer(V.iso6b_id(id, L.ISO6B_ID_BYTES)),
            V.integer(address, "address", -(2**31), 2**31 - 1),
        )

    def lock_status_6b(self, id: DataLike, address: int) -> bool:
        """Whether one byte of an 18000-6B tag is locked."""
        state = ctypes.c_uint8(0)
        self._tag_call(
            "checking the 6B byte lock",
            self._lib.CheckLock_6B,
            _buffer(V.iso6b_id(id, L.ISO6B_ID_BYTES)),
            V.integer(address, "address", -(2**31), 2**31 - 1),
            ctypes.byref(state),
        )
        return state.value == 1
