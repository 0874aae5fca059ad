"""The exception every failed reader operation raises, and the warning of a cut-short list."""

from . import _library


def result_text(code):
    """The library's text of a result code ("No Tag Operable"); "" when it has none."""
    return _library.text(_library.library().VqUhf_ResultText(code))


def tag_error_text(code):
    """The library's text of a tag's error code; "" when it has none."""
    return _library.text(_library.library().VqUhf_TagErrorText(code))


def _code_words(code, text):
    return f"0x{code & 0xFF:02X}" + (f" ({text})" if text else "")


class ReaderError(Exception):
    """A driver call that failed.

    code: the driver's result code (an int, 0x01-0xFF).
    tag_error: the tag's own error code when the tag answered with one (result 0xFC), else None.
    detail: the driver's words on what went wrong ("" when it has none).
    operation: what was being done ("reading tag memory").
    """

    def __init__(self, operation, code, tag_error=None, detail=""):
        self.operation = operation
        self.code = code
        self.tag_error = tag_error
        self.detail = detail
        message = f"{operation} failed: result {_code_words(code, result_text(code))}"
        if detail:
            message += f": {detail}"
        if tag_error is not None:
            message += f"; tag error {_code_words(tag_error, tag_error_text(tag_error))}"
        super().__init__(message)


class InventoryCutShort(UserWarning):
    """An inventory whose list holds only what came before the answer was cut short (scan
    time over, the reader's memory full, the list full): the tags listed are real, others may
    be missing. The warning's code and detail say why."""

    def __init__(self, operation, code, detail, count):
        self.code = code
        self.detail = detail
        message = (
            f"{operation} cut short: result {_code_words(code, result_text(code))}"
            + (f": {detail}" if detail else "")
            + f"; {count} listed"
        )
        super().__init__(message)
