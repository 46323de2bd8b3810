"""Unpadded base64url and its strict inverse."""

import base64
import binascii


def b64(data):
    return base64.urlsafe_b64encode(bytes(data)).rstrip(b"=").decode("ascii")


def b64decode_strict(text):
    """The bytes whose b64 is exactly the trimmed text; ValueError otherwise."""
    trimmed = str(text).strip()
    if not trimmed or "=" in trimmed:
        raise ValueError("invalid base64url")
    padded = trimmed.replace("-", "+").replace("_", "/")
    padded += "=" * (-len(padded) % 4)
    try:
        decoded = base64.b64decode(padded, validate=True)
    except (binascii.Error, ValueError):
        raise ValueError("invalid base64url") from None
    if b64(decoded) != trimmed:
        raise ValueError("invalid base64url")
    return decoded
