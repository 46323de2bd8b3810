"""Chunked attachment files with PyCryptodome: the v4 binding, the frames
sealed chunk by chunk under the binding's associated data, and the reader
with every check of the format."""

import hashlib
import os

from Cryptodome.Cipher import AES

from b64 import b64
from canonical import canonical_json

MAGIC = b"VESKE3F1"
SCHEME = "aes-256-gcm-chunked-v4"
CONTEXT = "vesk-chat-attachment-file-v4"
FILE_FORMAT = "vesk-chunked-aes-gcm-v1"
MAX_CHUNK = 1048576


def _texts(value):
    if not isinstance(value, list):
        return []
    out = []
    for item in value:
        if isinstance(item, bool):
            text = "true" if item else "false"
        elif item is None:
            text = ""
        else:
            text = str(item)
        if text.strip():
            out.append(text.strip())
    return out


def context_fields(bundle):
    """The eight routing and key fields of a bundle or binding."""
    return {
        "context": bundle.get("context"),
        "conversation_id": bundle.get("conversation_id"),
        "client_message_id": bundle.get("client_message_id"),
        "sender_id": bundle.get("sender_id"),
        "recipient_ids": sorted(_texts(bundle.get("recipient_ids"))),
        "message_type": bundle.get("message_type"),
        "sender_key_fingerprint": bundle.get("sender_key_fingerprint"),
        "recipient_key_fingerprints": bundle.get("recipient_key_fingerprints"),
    }


def chunk_aad(binding, index):
    fields = context_fields(binding)
    for key in ("file_format", "plaintext_size", "chunk_size", "chunk_count"):
        fields[key] = binding.get(key)
    fields["chunk_index"] = index
    return canonical_json(fields)


def seal_frames(plain, binding, key, prefix, chunk_size):
    """The whole file: the magic and one frame per chunk."""
    out = bytearray(MAGIC)
    for index, start in enumerate(range(0, len(plain), chunk_size)):
        chunk = plain[start:start + chunk_size]
        cipher = AES.new(key, AES.MODE_GCM, nonce=prefix + index.to_bytes(4, "big"), mac_len=16)
        cipher.update(chunk_aad(binding, index))
        sealed, tag = cipher.encrypt_and_digest(chunk)
        out += len(chunk).to_bytes(4, "big") + sealed + tag
    return bytes(out)


def open_frames(data, binding, key, prefix, size, chunk_size, count):
    """The plaintext, or ValueError naming the check that failed."""
    if data[:8] != MAGIC:
        raise ValueError("invalid encrypted attachment header")
    position, plain = 8, bytearray()
    for index in range(count):
        expected = size - chunk_size * index if index + 1 == count else chunk_size
        if position + 4 > len(data):
            raise ValueError("truncated encrypted attachment")
        length = int.from_bytes(data[position:position + 4], "big")
        if length != expected or length > chunk_size:
            raise ValueError("invalid encrypted attachment frame")
        body = data[position + 4:position + 4 + length + 16]
        if len(body) != length + 16:
            raise ValueError("truncated encrypted attachment")
        cipher = AES.new(key, AES.MODE_GCM, nonce=prefix + index.to_bytes(4, "big"), mac_len=16)
        cipher.update(chunk_aad(binding, index))
        plain += cipher.decrypt_and_verify(body[:length], body[length:])
        position += 4 + length + 16
    if len(plain) != size or position != len(data):
        raise ValueError("encrypted attachment size mismatch")
    return bytes(plain)


def encrypt_file(request):
    """Encrypts request["source"] into request["output"] under the given or a
    fresh key and nonce prefix."""
    with open(request["source"], "rb") as source:
        plain = source.read()
    chunk_size = int(request["chunk_size"])
    key = bytes.fromhex(request["key_hex"]) if request.get("key_hex") else os.urandom(32)
    prefix = bytes.fromhex(request["prefix_hex"]) if request.get("prefix_hex") else os.urandom(12)[:8]
    binding = {
        "version": 4,
        "scheme": SCHEME,
        "context": CONTEXT,
        "conversation_id": request["conversation_id"],
        "client_message_id": request["client_message_id"],
        "message_type": request["message_type"],
        "file_format": FILE_FORMAT,
        "plaintext_size": len(plain),
        "chunk_size": chunk_size,
        "chunk_count": -(-len(plain) // chunk_size),
    }
    data = seal_frames(plain, binding, key, prefix, chunk_size)
    with open(request["output"], "wb") as out:
        out.write(data)
    binding["ciphertext_sha256"] = hashlib.sha256(data).hexdigest()
    return {"binding": binding, "key_hex": key.hex(), "nonce_text": b64(prefix)}


def _positive_int(value):
    if isinstance(value, int) and not isinstance(value, bool):
        return value
    try:
        return int(str(value), 10)
    except ValueError:
        return 0


def decrypt_file(request):
    """{"plaintext_sha256", "size"} of a file that checks out, writing it to
    request["output"]; else {"refused": why}."""
    binding = request["binding"]
    key = bytes.fromhex(request["key_hex"])
    prefix = __import__("base64").urlsafe_b64decode(request["nonce_text"] + "=" * (-len(request["nonce_text"]) % 4))
    size = _positive_int(binding.get("plaintext_size"))
    chunk_size = _positive_int(binding.get("chunk_size"))
    count = _positive_int(binding.get("chunk_count"))
    version = binding.get("version")
    checks = [
        (len(key) == 32 and any(key), "key"),
        (isinstance(version, int) and not isinstance(version, bool) and version == 4, "version"),
        (binding.get("scheme") == SCHEME and binding.get("context") == CONTEXT, "scheme"),
        (binding.get("conversation_id") == request["conversation_id"]
         and binding.get("client_message_id") == request["client_message_id"]
         and binding.get("message_type") == request["message_type"], "routing"),
        (binding.get("file_format") == FILE_FORMAT, "format"),
        (size >= 1 and 1 <= chunk_size <= MAX_CHUNK and count == -(-size // chunk_size), "sizes"),
        (len(prefix) == 8, "nonce"),
    ]
    for ok, why in checks:
        if not ok:
            return {"refused": why}
    with open(request["file"], "rb") as source:
        data = source.read()
    digest = binding.get("ciphertext_sha256")
    if not isinstance(digest, str) or hashlib.sha256(data).hexdigest() != digest:
        return {"refused": "digest"}
    try:
        plain = open_frames(data, binding, key, prefix, size, chunk_size, count)
    except ValueError as error:
        return {"refused": str(error) or "tag"}
    with open(request["output"], "wb") as out:
        out.write(plain)
    return {"plaintext_sha256": hashlib.sha256(plain).hexdigest(), "size": len(plain)}
