"""Canonical JSON as the chat encryption signs it, written from its rules.

json.dumps will not do: it sorts keys by code point (the rules sort by
UTF-16 code unit) and writes doubles in Python's own layout.
"""

import math


def _utf16_order(key):
    return key.encode("utf-16-be", "surrogatepass")


_SHORT_ESCAPES = {'"': '\\"', "\\": "\\\\", "\b": "\\b", "\t": "\\t", "\n": "\\n", "\f": "\\f", "\r": "\\r"}


def _quote(text):
    out = ['"']
    for ch in text:
        code = ord(ch)
        if ch in _SHORT_ESCAPES:
            out.append(_SHORT_ESCAPES[ch])
        elif code < 0x20 or 0xD800 <= code <= 0xDFFF:
            # json.loads joins valid pairs, so a surrogate here stands alone.
            out.append("\\u%04x" % code)
        else:
            out.append(ch)
    out.append('"')
    return "".join(out)


def _double(value):
    """ECMAScript's Number to String over the shortest round-trip digits,
    with ".0" on a whole number written without an exponent."""
    if math.isnan(value) or math.isinf(value):
        raise ValueError("a non-finite double has no JSON form")
    if value == 0:
        return "-0.0" if math.copysign(1.0, value) < 0 else "0.0"
    sign = "-" if value < 0 else ""
    text = repr(abs(value))
    mantissa, _, exponent = text.partition("e")
    exponent = int(exponent) if exponent else 0
    whole, _, fraction = mantissa.partition(".")
    all_digits = whole + fraction
    leading = len(all_digits) - len(all_digits.lstrip("0"))
    digits = all_digits.strip("0")
    k = len(digits)
    n = len(whole) - leading + exponent
    if k <= n <= 21:
        return sign + digits + "0" * (n - k) + ".0"
    if 0 < n <= 21:
        return sign + digits[:n] + "." + digits[n:]
    if -6 < n <= 0:
        return sign + "0." + "0" * (-n) + digits
    e = n - 1
    exponent_text = ("+" if e >= 0 else "-") + str(abs(e))
    if k == 1:
        return sign + digits + "e" + exponent_text
    return sign + digits[0] + "." + digits[1:] + "e" + exponent_text


def _write(value, sort_keys, out):
    if value is None:
        out.append("null")
    elif value is True:
        out.append("true")
    elif value is False:
        out.append("false")
    elif isinstance(value, int):
        out.append(str(value))
    elif isinstance(value, float):
        out.append(_double(value))
    elif isinstance(value, str):
        out.append(_quote(value))
    elif isinstance(value, (bytes, bytearray)):
        _write(list(value), sort_keys, out)
    elif isinstance(value, (list, tuple)):
        out.append("[")
        for i, item in enumerate(value):
            if i:
                out.append(",")
            _write(item, sort_keys, out)
        out.append("]")
    elif isinstance(value, dict):
        keys = [str(k) for k in value]
        if sort_keys:
            keys.sort(key=_utf16_order)
        out.append("{")
        for i, key in enumerate(keys):
            if i:
                out.append(",")
            out.append(_quote(key))
            out.append(":")
            _write(value[key], sort_keys, out)
        out.append("}")
    else:
        out.append(_quote(str(value)))


def canonical_json(value):
    """The canonical text as UTF-8 bytes."""
    out = []
    _write(value, True, out)
    return "".join(out).encode("utf-8")


def compact_json(value):
    """The same layout with keys in their given order (a record's own form)."""
    out = []
    _write(value, False, out)
    return "".join(out).encode("utf-8")
