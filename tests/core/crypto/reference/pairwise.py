"""Pairwise sessions written from the protocol's rules: remote device bundle
checks, X3DH in both roles and the double ratchet, on libsodium (PyNaCl) and
PyCryptodome. States travel in the stored JSON form both sides read."""

import datetime
import re
import struct

import nacl.bindings
import nacl.exceptions
import nacl.signing
from Cryptodome.Cipher import AES
from Cryptodome.Hash import HMAC, SHA256
from Cryptodome.Protocol.KDF import HKDF

import device_keys
from b64 import b64, b64decode_strict
from canonical import canonical_json

X3DH_SCHEME = "x3dh-x25519-ed25519-v1"
RATCHET_SCHEME = "x25519-double-ratchet-aes-gcm-v4"
MAX_SKIP = 1000
MAX_SKIPPED_KEYS = 2000
MAX_INT64 = (1 << 63) - 1


class ProtocolError(Exception):
    pass


def fail(message):
    raise ProtocolError(message)


_INTEGER_TEXT = re.compile(r"[+-]?(?:[0-9]+|0[xX][0-9a-fA-F]+)\Z")


def _integer(value):
    if isinstance(value, bool):
        value = "true" if value else "false"
    if isinstance(value, int):
        return value
    text = "" if value is None else str(value)
    if not _INTEGER_TEXT.match(text):
        return None
    number = int(text, 0) if text.lstrip("+-").lower().startswith("0x") else int(text, 10)
    return number if -(1 << 63) <= number <= MAX_INT64 else None


def positive_int(value):
    number = _integer(value)
    if number is None or number < 1:
        fail("invalid positive integer")
    return number


def user_id(value):
    number = _integer(value)
    if number is None or not 1 <= number <= 9999999999:
        fail("invalid user id")
    return number


def unix_seconds(value):
    """Seconds that a 64-bit count of microseconds can hold, as times are
    kept; past that the value is no usable time."""
    seconds = positive_int(value)
    if seconds > MAX_INT64 // 1000000:
        fail("invalid positive integer")
    return seconds


def strict(value):
    try:
        return b64decode_strict("" if value is None else value)
    except ValueError:
        fail("invalid base64url")


def public_key(value, message):
    key = strict(value)
    if len(key) != 32 or key == bytes(32):
        fail(message)
    return key


def x_public(value):
    return public_key(value, "invalid X25519 public key")


def ed_public(value):
    return public_key(value, "invalid Ed25519 public key")


def fingerprint(label, parts):
    data = label.encode("ascii")
    for part in parts:
        data += b"\x00" + part.encode("ascii")
    return SHA256.new(data).hexdigest()


def _verifies(key, message, signature):
    try:
        nacl.signing.VerifyKey(key).verify(message, signature)
        return True
    except (nacl.exceptions.BadSignatureError, nacl.exceptions.ValueError, ValueError, TypeError):
        return False


def _text(value):
    return "" if value is None else str(value)


def verify_bundle(account_key_text, device, user_id, now_micros, require_fresh=True):
    """The remote device checks, in their order; a dict of the bundle."""
    device_id = _text(device.get("id") if device.get("id") is not None else device.get("device_id")).strip()
    registration = device.get("registration_id")
    if not isinstance(registration, int) or isinstance(registration, bool) or not 1 <= registration <= 16380:
        fail("invalid registration id")
    identity = x_public(device.get("identity_public_key"))
    signing = ed_public(device.get("signing_public_key"))
    account = ed_public(account_key_text)
    signed = device.get("signed_prekey") if isinstance(device.get("signed_prekey"), dict) else {}
    key_id = positive_int(signed.get("key_id"))
    prekey = x_public(signed.get("public_key"))
    created = unix_seconds(signed.get("created_at"))
    expires = unix_seconds(signed.get("expires_at"))
    if require_fresh and expires * 1000000 <= now_micros:
        fail("expired signed prekey")
    payload = device_keys.signed_prekey_payload(device_id, key_id, b64(prekey), created, expires)
    signature = strict(signed.get("signature"))
    if not _verifies(signing, canonical_json(payload), signature):
        fail("invalid signed prekey signature")
    payload["signature"] = b64(signature)
    statement = device_keys.account_statement(user_id, {
        "device_id": device_id, "registration_id": registration, "account_identity_public_key": b64(account),
        "identity_public_key": b64(identity), "signing_public_key": b64(signing), "signed_prekey": payload})
    if not _verifies(account, canonical_json(statement), strict(device.get("account_signature"))):
        fail("invalid account device signature")
    given = _text(device.get("account_identity_fingerprint")).strip()
    if given and given != fingerprint("vesk-e2ee-account-v1", [b64(account)]):
        fail("account identity fingerprint mismatch")
    try:
        device_print = fingerprint("vesk-e2ee-device-v1", [b64(account), b64(identity), b64(signing), device_id])
    except UnicodeEncodeError:
        fail("device fingerprint mismatch")
    given = _text(device.get("device_fingerprint")).strip()
    if given and given != device_print:
        fail("device fingerprint mismatch")
    bundle = {"device_id": device_id, "identity": identity, "signed_prekey_id": key_id, "signed_prekey": prekey,
              "one_time_prekey_id": None, "one_time_prekey": None}
    one_time = device.get("one_time_prekey") if isinstance(device.get("one_time_prekey"), dict) else {}
    if one_time:
        bundle["one_time_prekey_id"] = positive_int(one_time.get("key_id"))
        bundle["one_time_prekey"] = x_public(one_time.get("public_key"))
    return bundle


def agree(private_key, public):
    try:
        return nacl.bindings.crypto_scalarmult(private_key, public)
    except (nacl.exceptions.RuntimeError, RuntimeError):
        fail("invalid X25519 public key")


def shared_secret(agreements, initiator_account, initiator_device, responder_account, responder_device, session):
    if len(agreements) not in (96, 128):
        fail("invalid X3DH input")
    info = canonical_json({
        "context": "Vesk X3DH v1", "scheme": X3DH_SCHEME, "session_id": session,
        "initiator_device_id": initiator_device, "responder_device_id": responder_device,
        "initiator_account_identity_public_key": initiator_account,
        "responder_account_identity_public_key": responder_account})
    return HKDF(agreements, 32, bytes(32), SHA256, context=info)


def _pair_private(pair):
    return b64decode_strict(pair["private_key"])


# --- the double ratchet -------------------------------------------------------------------------------------------

def iso_time(micros):
    text = device_keys.iso_utc(micros)
    return text[:-4] + "Z" if micros % 1000 == 0 else text


def root_step(root_key, dh_output):
    output = HKDF(dh_output, 64, root_key, SHA256, context=b"Vesk Double Ratchet root v1")
    return output[:32], output[32:]


def chain_step(chain_key):
    return (HMAC.new(chain_key, b"\x01", SHA256).digest(), HMAC.new(chain_key, b"\x02", SHA256).digest())


def message_aad(session_id, header, associated):
    context = {"context": "vesk-double-ratchet-message-v1", "protocol_version": 4, "scheme": RATCHET_SCHEME,
               "session_id": session_id, "header": header}
    return struct.pack(">I", len(associated)) + associated + canonical_json(context)


def new_pair(random):
    private = random.bytes(32)
    return private, nacl.bindings.crypto_scalarmult_base(private)


def _required_id(value, role):
    trimmed = value.strip()
    if not 1 <= len(trimmed.encode("utf-16-le", "surrogatepass")) // 2 <= 160:
        fail("invalid %s id" % role)
    return trimmed


class Ratchet:
    """One session's state, read from and written to the stored form."""

    def __init__(self, **fields):
        self.__dict__.update(fields)

    @classmethod
    def initiator(cls, local, remote, remote_key, session, secret, random, now_micros):
        private, public = new_pair(random)
        root, sending = root_step(secret, agree(private, remote_key))
        return cls(session_id=_required_id(session, "session"), local_device_id=_required_id(local, "local device"),
                   remote_device_id=_required_id(remote, "remote device"), root_key=root, local_private=private,
                   local_public=public, remote_key=remote_key, sending=sending, receiving=None, ns=0, nr=0, pn=0,
                   skipped={}, created=now_micros, last_used=now_micros)

    @classmethod
    def responder(cls, local, private, remote, session, secret, now_micros):
        return cls(session_id=_required_id(session, "session"), local_device_id=_required_id(local, "local device"),
                   remote_device_id=_required_id(remote, "remote device"), root_key=secret, local_private=private,
                   local_public=nacl.bindings.crypto_scalarmult_base(private), remote_key=None, sending=None,
                   receiving=None, ns=0, nr=0, pn=0, skipped={}, created=now_micros, last_used=now_micros)

    def to_json(self):
        out = {"version": 4, "session_id": self.session_id, "local_device_id": self.local_device_id,
               "remote_device_id": self.remote_device_id, "root_key": b64(self.root_key),
               "local_ratchet_private_key": b64(self.local_private), "local_ratchet_public_key": b64(self.local_public)}
        if self.remote_key is not None:
            out["remote_ratchet_public_key"] = b64(self.remote_key)
        if self.sending is not None:
            out["sending_chain_key"] = b64(self.sending)
        if self.receiving is not None:
            out["receiving_chain_key"] = b64(self.receiving)
        out.update({"sending_message_number": self.ns, "receiving_message_number": self.nr,
                    "previous_sending_chain_length": self.pn,
                    "skipped_message_keys": {key: b64(value) for key, value in self.skipped.items()},
                    "created_at": iso_time(self.created), "last_used_at": iso_time(self.last_used)})
        return out

    @classmethod
    def from_json(cls, state):
        def optional(key, reader):
            return None if state.get(key) is None else reader(state[key])

        return cls(session_id=state["session_id"], local_device_id=state["local_device_id"],
                   remote_device_id=state["remote_device_id"], root_key=strict(state["root_key"]),
                   local_private=strict(state["local_ratchet_private_key"]),
                   local_public=x_public(state["local_ratchet_public_key"]),
                   remote_key=optional("remote_ratchet_public_key", x_public),
                   sending=optional("sending_chain_key", strict), receiving=optional("receiving_chain_key", strict),
                   ns=state["sending_message_number"], nr=state["receiving_message_number"],
                   pn=state["previous_sending_chain_length"],
                   skipped={key: strict(value) for key, value in state["skipped_message_keys"].items()},
                   created=device_keys.parse_iso_micros(_six_digits(state["created_at"])),
                   last_used=device_keys.parse_iso_micros(_six_digits(state["last_used_at"])))

    def encrypt(self, associated, plaintext, random, now_micros):
        if self.sending is None:
            raise ProtocolError("ratchet sending chain is not initialized")
        self.sending, message_key = chain_step(self.sending)
        header = {"dh": b64(self.local_public), "pn": self.pn, "n": self.ns}
        nonce = random.bytes(12)
        cipher = AES.new(message_key, AES.MODE_GCM, nonce=nonce, mac_len=16)
        cipher.update(message_aad(self.session_id, header, associated))
        ciphertext, tag = cipher.encrypt_and_digest(plaintext)
        self.ns += 1
        self.last_used = now_micros
        return {"version": 4, "scheme": RATCHET_SCHEME, "session_id": self.session_id, "header": header,
                "nonce": b64(nonce), "ciphertext": b64(ciphertext), "mac": b64(tag)}

    def _skip(self, target):
        if target < self.nr:
            return
        if target - self.nr > MAX_SKIP:
            fail("too many skipped ratchet messages")
        if self.receiving is None:
            if target == 0:
                return
            raise ProtocolError("ratchet receiving chain is not initialized")
        if self.remote_key is None:
            raise ProtocolError("ratchet remote key is not initialized")
        while self.nr < target:
            self.receiving, message_key = chain_step(self.receiving)
            self.skipped["%s:%d" % (b64(self.remote_key), self.nr)] = message_key
            while len(self.skipped) > MAX_SKIPPED_KEYS:
                del self.skipped[next(iter(self.skipped))]
            self.nr += 1

    def decrypt(self, associated, envelope, random, now_micros):
        """Decrypts on a copy, so a failure leaves this state as it was."""
        if envelope.get("version") != 4 or envelope.get("scheme") != RATCHET_SCHEME:
            fail("unsupported ratchet envelope")
        if envelope["session_id"] != self.session_id:
            fail("ratchet session mismatch")
        header = {"dh": b64(x_public(envelope["header"]["dh"])), "pn": envelope["header"]["pn"],
                  "n": envelope["header"]["n"]}
        nonce, ciphertext, tag = strict(envelope["nonce"]), strict(envelope["ciphertext"]), strict(envelope["mac"])
        aad = message_aad(self.session_id, header, associated)
        work = Ratchet.from_json(self.to_json())
        skipped_id = "%s:%d" % (header["dh"], header["n"])
        if skipped_id in work.skipped:
            message_key = work.skipped.pop(skipped_id)
        else:
            dh = b64decode_strict(header["dh"])
            if work.remote_key != dh:
                work._skip(header["pn"])
                root, receiving = root_step(work.root_key, agree(work.local_private, dh))
                private, public = new_pair(random)
                work.root_key, sending = root_step(root, agree(private, dh))
                work.local_private, work.local_public, work.remote_key = private, public, dh
                work.sending, work.receiving = sending, receiving
                work.pn, work.ns, work.nr = work.ns, 0, 0
            work._skip(header["n"])
            if work.receiving is None:
                raise ProtocolError("ratchet receiving chain is not initialized")
            work.receiving, message_key = chain_step(work.receiving)
            work.nr += 1
        cipher = AES.new(message_key, AES.MODE_GCM, nonce=nonce, mac_len=16)
        cipher.update(aad)
        plaintext = cipher.decrypt_and_verify(ciphertext, tag)
        work.last_used = now_micros
        self.__dict__.update(work.__dict__)
        return plaintext


def _six_digits(text):
    """The stored times carry three or six fraction digits."""
    head, fraction = text[:-1].split(".")
    return "%s.%sZ" % (head, fraction.ljust(6, "0"))


# --- X3DH in both roles -------------------------------------------------------------------------------------------

def initiate(key_set, user_id, peer_account_key, peer_device, peer_user_id, now_micros, random):
    peer = verify_bundle(peer_account_key, peer_device, peer_user_id, now_micros, True)
    ephemeral_private, ephemeral_public = new_pair(random)
    agreements = (agree(_pair_private(key_set["identity"]), peer["signed_prekey"])
                  + agree(ephemeral_private, peer["identity"]) + agree(ephemeral_private, peer["signed_prekey"]))
    if peer["one_time_prekey"] is not None:
        agreements += agree(ephemeral_private, peer["one_time_prekey"])
    session = device_keys.uuid_v4(random)
    own_account = device_keys.ed25519_pair(_pair_private(key_set["account_identity"]))["public_key"]
    secret = shared_secret(agreements, own_account, key_set["device_id"], peer_account_key, peer["device_id"], session)
    state = Ratchet.initiator(key_set["device_id"], peer["device_id"], peer["signed_prekey"], session, secret, random,
                              now_micros)
    bundle = device_keys.public_bundle(key_set, user_id)
    initial = {"version": 4, "scheme": X3DH_SCHEME, "session_id": session, "sender_user_id": user_id,
               "sender_account_identity_public_key": bundle["account_identity_public_key"], "sender_device": bundle,
               "sender_ephemeral_public_key": b64(ephemeral_public), "target_user_id": peer_user_id,
               "target_device_id": peer["device_id"], "target_signed_prekey_id": peer["signed_prekey_id"]}
    if peer["one_time_prekey_id"] is not None:
        initial["target_one_time_prekey_id"] = peer["one_time_prekey_id"]
    return state, initial, secret, len(agreements)


def read_initial(initial):
    """The initial message's fields, read as its JSON rules say."""
    if initial.get("version") != 4 or isinstance(initial.get("version"), bool) or initial.get("scheme") != X3DH_SCHEME:
        fail("unsupported X3DH message")
    one_time = initial.get("target_one_time_prekey_id")
    return {
        "session_id": _text(initial.get("session_id")),
        "sender_user_id": user_id(initial.get("sender_user_id")),
        "sender_account_identity_public_key": _text(initial.get("sender_account_identity_public_key")),
        "sender_device": initial.get("sender_device") if isinstance(initial.get("sender_device"), dict) else {},
        "sender_ephemeral_public_key": b64(x_public(initial.get("sender_ephemeral_public_key"))),
        "target_user_id": user_id(initial.get("target_user_id")),
        "target_device_id": _text(initial.get("target_device_id")),
        "target_signed_prekey_id": positive_int(initial.get("target_signed_prekey_id")),
        "target_one_time_prekey_id": None if one_time is None else positive_int(one_time),
    }


def accept(initial, key_set, user_id, now_micros):
    initial = read_initial(initial)
    target_prekey = positive_int(initial["target_signed_prekey_id"])
    if target_prekey == key_set["signed_prekey_id"]:
        signed = key_set["signed_prekey"]
    else:
        signed = key_set["previous_signed_prekeys"].get(str(target_prekey))
    if initial["target_user_id"] != user_id or initial["target_device_id"] != key_set["device_id"] or signed is None:
        fail("X3DH target mismatch")
    sender = verify_bundle(initial["sender_account_identity_public_key"], initial["sender_device"],
                           initial["sender_user_id"], now_micros, False)
    if sender["device_id"] == key_set["device_id"]:
        fail("X3DH loopback is not allowed")
    ephemeral = x_public(initial["sender_ephemeral_public_key"])
    signed_private = _pair_private(signed)
    agreements = (agree(signed_private, sender["identity"]) + agree(_pair_private(key_set["identity"]), ephemeral)
                  + agree(signed_private, ephemeral))
    one_time_id = initial.get("target_one_time_prekey_id")
    if one_time_id is not None:
        holder = next((name for name in ("one_time_prekeys", "retired_one_time_prekeys")
                       if str(one_time_id) in key_set[name]), None)
        if holder is None:
            fail("X3DH one-time prekey unavailable")
        agreements += agree(_pair_private(key_set[holder][str(one_time_id)]), ephemeral)
    own_account = device_keys.ed25519_pair(_pair_private(key_set["account_identity"]))["public_key"]
    secret = shared_secret(agreements, initial["sender_account_identity_public_key"], sender["device_id"],
                           own_account, key_set["device_id"], initial["session_id"])
    state = Ratchet.responder(key_set["device_id"], signed_private, sender["device_id"], initial["session_id"],
                              secret, now_micros)
    if one_time_id is not None:
        del key_set[holder][str(one_time_id)]
    return state, key_set, secret, len(agreements), sender["device_id"]
