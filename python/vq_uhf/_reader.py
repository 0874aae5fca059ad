"""A reader port opened through libvq-uhfusbr, with the driver's operations in Python's shape."""

import ctypes
import dataclasses
import threading
import warnings

from . import _library as L
from . import _tables
from . import _values as V
from ._errors import InventoryCutShort, ReaderError

_NO_TAG = "NoTag"


@dataclasses.dataclass(frozen=True)
class Tag:
    """A tag of an inventory: its EPC as upper-case hex and the EPC's length in bytes."""

    epc: str
    length: int


def _buffer(raw):
    """A writable C byte array holding raw; never empty (the driver wants a pointer)."""
    buf = (ctypes.c_uint8 * max(1, len(raw)))()
    ctypes.memmove(buf, raw, len(raw))
    return buf


def _port_number(port):
    """("auto", None), ("com", n) or ("path", bytes) for open()'s port argument."""
    if isinstance(port, bool):
        raise TypeError("port must be a COM number, 'auto' or a device path, not a bool")
    if isinstance(port, int):
        return "com", V.integer(port, "port", -(2**31), 2**31 - 1)
    if isinstance(port, str):
        text = port.strip()
        if text.lower() == "auto":
            return "auto", None
        number = text[3:] if text[:3].upper() == "COM" else text
        if number.isdigit():
            return "com", V.integer(int(number), "port", 0, 2**31 - 1)
        if not text:
            raise ValueError("port must be a COM number, 'auto' or a device path, not ''")
    try:
        return "path", V.device_path(port)
    except TypeError:
        raise TypeError(
            f"port must be a COM number, 'auto' or a device path, not {type(port).__name__}"
        ) from None


def open(port, baud=None, address=0xFF):
    """Opens a reader port and returns its Reader (a context manager that closes it).

    port: a COM number (docs/ports.md), "auto" (the first port where a reader answers) or a
    device path such as /dev/ttyUSB0 or a /dev/serial/by-id/... link.
    baud: the line rate in bit/s; None for the rate a reader ships with.
    address: the reader address to talk to; 0xFF reaches any reader.
    Raises ReaderError when the port cannot be opened or no reader answers.
    """
    lib = L.library()
    baud_code = _tables.default_baud_code() if baud is None else _tables.baud_code(baud)
    adr = ctypes.c_uint8(V.byte(address, "address"))
    handle = ctypes.c_int32(-1)
    kind, value = _port_number(port)
    if kind == "path":
        com = ctypes.c_int32(-1)
        r = lib.VqUhf_PortOfDevice(value, ctypes.byref(com))
        if r != 0:
            raise ReaderError(
                f"finding the COM number of {value.decode(errors='replace')}",
                r,
                detail=L.last_error_text(),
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
        raise ReaderError(what, r, detail=L.last_error_text())
    return Reader(handle.value, adr.value, baud_code)


class Reader:
    """An open reader port. Every method makes driver calls and raises ReaderError when one
    fails; none returns a result code. Safe to share between threads (calls take turns)."""

    def __init__(self, handle, address, baud_code):
        self._lib = L.library()
        self._handle = handle
        self._address = address
        self._baud_code = baud_code
        self._lock = threading.RLock()
        self._closed = False

    # --- the port

    @property
    def port(self):
        """The COM number of the port (the driver's handle)."""
        return self._handle

    @property
    def address(self):
        """The reader address the next call goes to (the one the reader last answered from)."""
        return self._address

    @property
    def closed(self):
        return self._closed

    def close(self):
        """Closes the port; a second close does nothing."""
        with self._lock:
            if self._closed:
                return
            self._closed = True
            r = self._lib.CloseSpecComPort(self._handle)
        if r != 0:
            raise ReaderError(f"closing COM{self._handle}", r, detail=L.last_error_text())

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def __del__(self):
        # A forgotten Reader gives its port back when collected; nothing to report then.
        if not getattr(self, "_closed", True):
            self._closed = True
            try:
                self._lib.CloseSpecComPort(self._handle)
            except Exception:  # the interpreter may be shutting down
                pass

    def __repr__(self):
        state = "closed" if self._closed else f"address 0x{self._address:02X}"
        return f"<vq_uhf.Reader COM{self._handle} {state}>"

    # --- calling the driver

    def _call(self, what, fn, *args, tag_error=None, ok=(0,)):
        """fn(&address, *args, handle) under the lock; raises unless the result is in ok."""
        with self._lock:
            if self._closed:
                raise ValueError(f"{what}: the Reader of COM{self._handle} is closed")
            adr = ctypes.c_uint8(self._address)
            r = fn(ctypes.byref(adr), *args, self._handle)
            self._address = adr.value
            detail = L.last_error_text() if r not in ok else ""
        if r not in ok:
            tag = tag_error.value if tag_error is not None and tag_error.value != -1 else None
            raise ReaderError(what, r, tag_error=tag, detail=detail)
        return r

    def _tag_call(self, what, fn, *args, ok=(0,)):
        """Like _call for the functions whose last argument before the handle is errorCode."""
        err = ctypes.c_int32(-1)
        return self._call(what, fn, *args, ctypes.byref(err), tag_error=err, ok=ok)

    @staticmethod
    def _target(epc, mask):
        raw = V.epc(epc)
        flag, mask_address, mask_length = V.mask(mask)
        return _buffer(raw), len(raw), mask_address, mask_length, flag

    # --- reader information and settings

    def info(self):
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
        power=None,
        band=None,
        channels=None,
        scan_time=None,
        new_address=None,
        new_baud=None,
        defaults=False,
    ):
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
        error = ReaderError(
            f"writing the {step.name}" + (f" (also failed: {others})" if others else ""),
            code,
            detail=detail,
        )
        error.results = results
        error.info = info
        raise error

    def _write_parameter(self, step):
        """One write of a config plan; its result code, raising nothing."""
        lib = self._lib
        with self._lock:
            if self._closed:
                raise ValueError(f"writing the {step.name}: the Reader of COM{self._handle} is closed")
            adr = ctypes.c_uint8(self._address)
            h = self._handle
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

    def inventory(self):
        """The EPC Gen2 tags in the field, in the order the reader reported them.

        An answer cut short (scan time over, the reader's memory full, the list full) gives
        the tags received with an InventoryCutShort warning; an empty field gives []."""
        buf = (ctypes.c_uint8 * L.LIST_BYTES)()
        total, count = ctypes.c_int32(0), ctypes.c_int32(0)
        r = self._call(
            "inventory",
            self._lib.Inventory_G2,
            buf,
            ctypes.byref(total),
            ctypes.byref(count),
            ok=_tables.inventory_results(iso6b=False),
        )
        tags = []
        at, end = 0, min(max(total.value, 0), L.LIST_BYTES)
        while len(tags) < count.value and at < end:
            length = buf[at]
            if at + 1 + length > end:
                break
            tags.append(Tag(bytes(buf[at + 1 : at + 1 + length]).hex().upper(), length))
            at += 1 + length
        self._warn_if_cut_short("inventory", r, len(tags), iso6b=False)
        return tags

    def _warn_if_cut_short(self, what, result, count, iso6b):
        if self._lib.VqUhf_InventoryListState(result, 1 if iso6b else 0) == 2:
            warnings.warn(
                InventoryCutShort(what, result, L.last_error_text(), count), stacklevel=3
            )

    def read(self, epc, bank, address, words, password=0, mask=None):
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

    def write(self, epc, bank, address, data, password=0, block=False, mask=None):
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

    def erase(self, epc, bank, address, words, password=0, mask=None):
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

    def lock(self, epc, area, level, password=0, mask=None):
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

    def kill(self, epc, kill_password, mask=None):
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

    def write_epc(self, new_epc, password=0):
        """Writes a new EPC (whole words) into the first tag that answers in the field."""
        raw = V.data(new_epc, "new_epc")
        self._tag_call(
            "writing the EPC",
            self._lib.WriteEPC_G2,
            _buffer(V.password(password)),
            _buffer(raw),
            len(raw),
        )

    def protect(self, epc, password, mask=None):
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

    def protect_any(self, password):
        """Read-protects the first tag that answers in the field."""
        self._tag_call(
            "read-protecting the tag in the field",
            self._lib.SetMultiReadProtect_G2,
            _buffer(V.password(password)),
        )

    def unprotect(self, password):
        """Lifts the read protection of the first read-protected tag in the field."""
        self._tag_call(
            "lifting the read protection",
            self._lib.RemoveReadProtect_G2,
            _buffer(V.password(password)),
        )

    def protect_status(self):
        """Whether the first tag in the field is read-protected."""
        state = ctypes.c_uint8(0)
        self._tag_call(
            "checking the read protection", self._lib.CheckReadProtected_G2, ctypes.byref(state)
        )
        return state.value == 1

    def eas_set(self, epc, password, mask=None):
        """Sets the EAS alarm bit of one tag."""
        self._eas(epc, password, mask, 1)

    def eas_clear(self, epc, password, mask=None):
        """Clears the EAS alarm bit of one tag."""
        self._eas(epc, password, mask, 0)

    def _eas(self, epc, password, mask, flag):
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

    def eas_check(self):
        """Whether a tag with the EAS alarm bit set is in the field."""
        no_tag = _tables.result_code(_NO_TAG)
        r = self._tag_call("checking the EAS alarm", self._lib.CheckEASAlarm_G2, ok=(0, no_tag))
        return r == 0

    def lock_block(self, epc, address, password=0, mask=None):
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

    def inventory_6b(self, condition=None, address=0, data=None):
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

    def read_6b(self, id, address, count):
        """Reads `count` bytes from byte `address` of an 18000-6B tag."""
        count = V.byte(count, "count")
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

    def write_6b(self, id, address, data):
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
            e.written = max(written.value, 0)
            raise

    def lock_6b(self, id, address):
        """Permanently locks one byte of an 18000-6B tag against writes."""
        self._tag_call(
            "locking the 6B byte",
            self._lib.LockByte_6B,
            _buffer(V.iso6b_id(id, L.ISO6B_ID_BYTES)),
            V.integer(address, "address", -(2**31), 2**31 - 1),
        )

    def lock_status_6b(self, id, address):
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
