"""The EPC filter in front of reader.reads() and reader.events(): hex prefixes to keep or to
leave out, and GS1 EPC pattern URIs (EPC Tag Data Standard) such as
urn:epc:pat:sgtin-96:3.0614141.*.* .

The library has no EPC decoder to call, so the package decodes what it can decode exactly
itself: SGTIN-96, SSCC-96 and GID-96, the 96-bit encodings most tags carry. A pattern of another
encoding is refused up front (ValueError), as is any pattern the standard's grammar does not
allow, naming the part at fault.
"""

from __future__ import annotations

import dataclasses
from typing import Callable, Iterable, List, Optional, Sequence, Tuple, Union

# (company prefix bits, digits; the second field's bits, digits) by partition value.
_SGTIN_PARTITIONS = [(40, 12, 4, 1), (37, 11, 7, 2), (34, 10, 10, 3), (30, 9, 14, 4),
                     (27, 8, 17, 5), (24, 7, 20, 6), (20, 6, 24, 7)]
_SSCC_PARTITIONS = [(40, 12, 18, 5), (37, 11, 21, 6), (34, 10, 24, 7), (30, 9, 28, 8),
                    (27, 8, 31, 9), (24, 7, 34, 10), (20, 6, 38, 11)]


@dataclasses.dataclass(frozen=True)
class _Decoded:
    scheme: str  # "sgtin-96", ...
    fields: Tuple[str, ...]  # as the tag URI writes them, filter value first where there is one
    uri: str  # the pure identity URI


def _bits(value: int, start: int, count: int) -> int:
    """count bits from bit start (0 = the most significant of 96)."""
    return (value >> (96 - start - count)) & ((1 << count) - 1)


def _partitioned(value: int, table: Sequence[Tuple[int, int, int, int]]) -> Optional[Tuple[str, ...]]:
    filter_value, partition = _bits(value, 8, 3), _bits(value, 11, 3)
    if partition >= len(table):
        return None
    company_bits, company_digits, second_bits, second_digits = table[partition]
    company = _bits(value, 14, company_bits)
    second = _bits(value, 14 + company_bits, second_bits)
    if company >= 10**company_digits or second >= 10**second_digits:
        return None
    return (str(filter_value), f"{company:0{company_digits}d}", f"{second:0{second_digits}d}")


def decode(epc: str) -> Optional[_Decoded]:
    """The EPC (hex) as SGTIN-96, SSCC-96 or GID-96; None for any other or an invalid one."""
    if len(epc) != 24:
        return None
    try:
        value = int(epc, 16)
    except ValueError:
        return None
    header = value >> 88
    if header == 0x30:
        head = _partitioned(value, _SGTIN_PARTITIONS)
        if head is None:
            return None
        serial = str(_bits(value, 58, 38))
        f, company, item = head
        return _Decoded("sgtin-96", (f, company, item, serial), f"urn:epc:id:sgtin:{company}.{item}.{serial}")
    if header == 0x31:
        head = _partitioned(value, _SSCC_PARTITIONS)
        if head is None or _bits(value, 72, 24) != 0:
            return None
        f, company, reference = head
        return _Decoded("sscc-96", (f, company, reference), f"urn:epc:id:sscc:{company}.{reference}")
    if header == 0x35:
        fields = (str(_bits(value, 8, 28)), str(_bits(value, 36, 24)), str(_bits(value, 60, 36)))
        return _Decoded("gid-96", fields, "urn:epc:id:gid:" + ".".join(fields))
    return None


# Per encoding: the names of its parts, and which are integers without leading zeros (a range is
# allowed there) rather than digits padded to the company prefix's partition.
# The largest value of each integer part (its bits), 0 for padded parts.
_SCHEMES = {
    "sgtin-96": (("filter", "company prefix", "item reference", "serial"), (7, 0, 0, 2**38 - 1)),
    "sscc-96": (("filter", "company prefix", "serial reference"), (7, 0, 0)),
    "gid-96": (("general manager", "object class", "serial"), (2**28 - 1, 2**24 - 1, 2**36 - 1)),
}
# The digits of the company prefix and the reference after it, by the partition tables.
_DIGITS = {
    "sgtin-96": {row[1]: row[3] for row in _SGTIN_PARTITIONS},
    "sscc-96": {row[1]: row[3] for row in _SSCC_PARTITIONS},
}
_PREFIX = "urn:epc:pat:"

# A part's test of a decoded field.
_Test = Callable[[str], bool]


def _integer(text: str) -> Optional[int]:
    if not text.isdigit() or not text.isascii() or (len(text) > 1 and text[0] == "0"):
        return None
    return int(text)


def _part(text: str, number: int, name: str, largest: int, where: str) -> Optional[_Test]:
    """The test of one part; None for `*`. largest: the largest value of an integer part, 0 for
    a padded one."""
    integer = largest > 0
    def refuse(why: str) -> ValueError:
        return ValueError(f"{where}: part {number} '{text}' ({name}): {why}")

    if text == "*":
        return None
    if text.startswith("["):
        if not integer:
            raise refuse("a range is only allowed where the value is a plain integer")
        inner = text[1:-1].split("-") if text.endswith("]") else []
        bounds = [b for b in (_integer(b) for b in inner) if b is not None]
        if len(inner) != 2 or len(bounds) != 2:
            raise refuse("a range is [low-high], two integers without leading zeros")
        low, high = bounds
        if high < low:
            raise refuse("the range ends below its start")
        if high > largest:
            raise refuse(f"the range ends above {largest}, the largest {name}")
        return lambda field: low <= int(field) <= high
    if integer:
        value = _integer(text)
        if value is None:
            raise refuse("not an integer without leading zeros, '*' or a range")
        if value > largest:
            raise refuse(f"above {largest}, the largest {name}")
    elif not (text.isdigit() and text.isascii()):
        raise refuse("not digits or '*'")
    return lambda field: field == text


class _Pattern:
    def __init__(self, uri: str) -> None:
        where = f"match {uri!r}"
        if not isinstance(uri, str) or not uri.startswith(_PREFIX):
            raise ValueError(f"{where}: not a pattern URI (urn:epc:pat:ENCODING:PARTS)")
        scheme, colon, rest = uri[len(_PREFIX):].partition(":")
        if scheme not in _SCHEMES:
            raise ValueError(
                f"{where}: encoding '{scheme}' is not one the package decodes "
                f"({', '.join(_SCHEMES)})")
        if not colon:
            raise ValueError(f"{where}: no parts after the encoding '{scheme}'")
        names, largest = _SCHEMES[scheme]
        parts = rest.split(".")
        if len(parts) != len(names):
            raise ValueError(f"{where}: {len(parts)} parts where {scheme} has {len(names)} "
                             f"({', '.join(names)})")
        self.scheme = scheme
        self.tests: List[Tuple[int, _Test]] = []
        company: Optional[str] = None  # its text when it is a value
        for i, (text, name, most) in enumerate(zip(parts, names, largest)):
            test = _part(text, i + 1, name, most, where)
            at = f"{where}: part {i + 1} '{text}' ({name})"
            if name == "company prefix":
                company = None if test is None else text
                if company is not None and len(company) not in _DIGITS[scheme]:
                    raise ValueError(f"{at}: {len(company)} digits, which no partition of "
                                     f"{scheme} gives")
            elif not most and test is not None:
                # A padded reference: its digits follow from the company prefix's.
                if company is None:
                    raise ValueError(f"{at}: must be '*' when the company prefix is '*'")
                digits = _DIGITS[scheme][len(company)]
                if len(text) != digits:
                    raise ValueError(f"{at}: {len(text)} digits; with a {len(company)}-digit "
                                     f"company prefix it has {digits}")
            if test is not None:
                self.tests.append((i, test))

    def matches(self, decoded: _Decoded) -> bool:
        return decoded.scheme == self.scheme and all(t(decoded.fields[i]) for i, t in self.tests)


def _prefixes(value: Union[str, Iterable[str], None], name: str) -> Tuple[str, ...]:
    if value is None:
        return ()
    items = [value] if isinstance(value, str) else list(value)
    out = []
    for item in items:
        if not isinstance(item, str):
            raise TypeError(f"{name} must be hex text or a list of them, not {type(item).__name__}")
        text = item.upper()
        if not text or any(c not in "0123456789ABCDEF" for c in text):
            raise ValueError(f"{name}: {item!r} is not a hex prefix")
        out.append(text)
    return tuple(out)


class EpcFilter:
    """Keeps a read when its EPC starts with one of epc_prefix (all when none), starts with
    none of exclude_prefix, and matches one of the patterns (all when none)."""

    def __init__(self, match: Union[str, Iterable[str], None] = None,
                 epc_prefix: Union[str, Iterable[str], None] = None,
                 exclude_prefix: Union[str, Iterable[str], None] = None) -> None:
        self.include = _prefixes(epc_prefix, "epc_prefix")
        self.exclude = _prefixes(exclude_prefix, "exclude_prefix")
        uris = [] if match is None else [match] if isinstance(match, str) else list(match)
        self.patterns = [_Pattern(uri) for uri in uris]
        self.decoding = bool(self.patterns)

    def __call__(self, epc: str) -> Tuple[bool, Optional[str]]:
        """(kept, the pure identity URI when patterns are in use and the EPC decodes)."""
        if self.include and not epc.startswith(self.include):
            return False, None
        if self.exclude and epc.startswith(self.exclude):
            return False, None
        if not self.decoding:
            return True, None
        decoded = decode(epc)
        if decoded is None:
            return False, None
        return any(p.matches(decoded) for p in self.patterns), decoded.uri
