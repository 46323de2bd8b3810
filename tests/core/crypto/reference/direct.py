"""The v4 direct message layer over the pairwise sessions: the associated
data every envelope of a message is bound to, and the bundle a sending
device signs."""

import nacl.exceptions
import nacl.signing

from b64 import b64, b64decode_strict
from canonical import canonical_json

SCHEME = "x25519-double-ratchet-aes-gcm-v4"


def message_aad(client_message_id, message_type, recipient_user_id, sender_user_id, conversation_id):
    return canonical_json({
        "context": "vesk-chat-associated-data-v4",
        "conversation_id": conversation_id,
        "client_message_id": client_message_id,
        "sender_user_id": sender_user_id,
        "recipient_user_id": recipient_user_id,
        "message_type": message_type,
    })


def account_fingerprint(account_key):
    import pairwise
    return pairwise.fingerprint("vesk-e2ee-account-v1", [account_key])


def signed_body(key_set, fields, recipient_envelopes, sync_envelopes):
    """The body a device posts: its bundle in the written order, signed by
    its signing key over the canonical bundle without the signature."""
    bundle = {
        "version": 4,
        "scheme": SCHEME,
        "context": "vesk-chat-message-v4",
        "conversation_id": fields["conversation_id"],
        "client_message_id": fields["client_message_id"],
        "message_type": fields["message_type"],
        "sender_user_id": fields["sender_user_id"],
        "recipient_user_id": fields["recipient_user_id"],
        "sender_device_id": key_set["device_id"],
        "sender_account_identity_fingerprint": account_fingerprint(fields["sender_account_key"]),
        "recipient_account_identity_fingerprint": account_fingerprint(fields["recipient_account_key"]),
        "recipient_envelopes": recipient_envelopes,
        "sender_sync_envelopes": sync_envelopes,
    }
    signing = nacl.signing.SigningKey(b64decode_strict(key_set["signing"]["private_key"]))
    bundle["sender_signature"] = b64(signing.sign(canonical_json(bundle)).signature)
    return {"scheme": SCHEME, "client_message_id": fields["client_message_id"], "e2ee_bundle": bundle}


def verifies(bundle, signing_public_key):
    bundle = dict(bundle)
    signature = b64decode_strict(bundle.pop("sender_signature"))
    key = nacl.signing.VerifyKey(b64decode_strict(signing_public_key))
    try:
        key.verify(canonical_json(bundle), signature)
    except nacl.exceptions.BadSignatureError:
        return False
    return True
