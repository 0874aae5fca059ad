"""The exceptions of failed reader operations, and the warning of a cut-short list.

Which class a failure gets follows the driver's result code, looked up by its name in the
library's code table: a script catches the kinds it can act on (no tag in the field, a tag's
own error, a reader that stopped answering, a port that cannot be used) and ReaderError for the
rest.
"""

from typing import Optional, Sequence

from . import _library
from . import _tables


def result_text(code: int) -> str:
    """The library's text of a result code ("No Tag Operable"); "" when it has none."""
    return _library.text(_library.library().VqUhf_ResultText(code))


def tag_error_text(code: int) -> str:
    """The library's text of a tag's error code; "" when it has none."""
    return _library.text(_library.library().VqUhf_TagErrorText(code))


def _code_words(code: int, text: str) -> str:
    return f"0x{code & 0xFF:02X}" + (f" ({text})" if text else "")


class ReaderError(Exception):
    """A reader operation that failed.

    code: the driver's result code (an int, 0x01-0xFF); None for a refusal of this package
    made before anything was sent (SeveralTagsError).
    tag_error: the tag's own error code when the tag answered with one (result 0xFC), else None.
    detail: the driver's words on what went wrong ("" when it has none).
    operation: what was being done ("reading tag memory").
    """

    code: Optional[int]
    tag_error: Optional[int]
    detail: str
    operation: str

    def __init__(
        self,
        operation: str,
        code: Optional[int],
        tag_error: Optional[int] = None,
        detail: str = "",
    ) -> None:
        self.operation = operation
        self.code = code
        self.tag_error = tag_error
        self.detail = detail
        if code is None:
            message = f"{operation} refused"
        else:
            message = f"{operation} failed: result {_code_words(code, result_text(code))}"
        if detail:
            message += f": {detail}"
        if tag_error is not None:
            message += f"; tag error {_code_words(tag_error, tag_error_text(tag_error))}"
        super().__init__(message)


class PortError(ReaderError):
    """The port could not be opened (every failure of open(), whatever its code), or a call
    named a port that is not open (0x35-0x38)."""


class NoTagError(ReaderError):
    """No tag answered (0xFB): none in the field, or not the one addressed."""


class TagError(ReaderError):
    """The tag answered with its own error (0xFC): .tag_error holds the tag's code (0x03 memory
    overrun, 0x04 memory locked, 0x0B insufficient power, ...)."""


class ReaderTimeoutError(ReaderError, TimeoutError):
    """The reader gave no answer (0x30): it is switched off, unplugged, at another rate or
    address, or the line lost the answer. Also a TimeoutError (and so an OSError)."""


class SeveralTagsError(ReaderError):
    """write_epc() without a target found more than one tag in the field: the reader would
    rewrite whichever answers first. Nothing was written; code is None.

    count: how many tags answered the inventory; epcs: their EPCs."""

    count: int
    epcs: Sequence[str]

    def __init__(self, operation: str, epcs: Sequence[str]) -> None:
        self.count = len(epcs)
        self.epcs = tuple(epcs)
        super().__init__(
            operation,
            None,
            detail=f"{self.count} tags answered the inventory before the write, and the reader "
            "writes whichever answers first; keep one tag in the field, name the tag with "
            "target=, or pass any=True",
        )


# Result code names of the driver's code table (protocol/codes.h) -> the class they raise.
_CLASS_OF_RESULT = {
    "NoTag": NoTagError,
    "TagError": TagError,
    "CommError": ReaderTimeoutError,
    "PortAlreadyOpen": PortError,
    "PortClosed": PortError,
    "InvalidHandle": PortError,
    "InvalidPort": PortError,
}


def error(
    operation: str,
    code: int,
    tag_error: Optional[int] = None,
    detail: str = "",
    opening: bool = False,
) -> ReaderError:
    """The exception of a failed driver call: the class its result code calls for, PortError
    for every failure while opening a port."""
    cls = PortError if opening else ReaderError
    if not opening:
        for name, kind in _CLASS_OF_RESULT.items():
            if _tables.result_code(name) == code & 0xFF:
                cls = kind
                break
    return cls(operation, code, tag_error=tag_error, detail=detail)


class InventoryCutShort(UserWarning):
    """An inventory whose list holds only what came before the answer was cut short (scan
    time over, the reader's memory full, the list full): the tags listed are real, others may
    be missing. The warning's code and detail say why."""

    code: int
    detail: str

    def __init__(self, operation: str, code: int, detail: str, count: int) -> None:
        self.code = code
        self.detail = detail
        message = (
            f"{operation} cut short: result {_code_words(code, result_text(code))}"
            + (f": {detail}" if detail else "")
            + f"; {count} listed"
        )
        super().__init__(message)
