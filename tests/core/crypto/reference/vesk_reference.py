#!/usr/bin/python3
"""The chat encryption's reference, written from the protocol's rules alone
and built on libraries that do not share our OpenSSL (libsodium through
PyNaCl, PyCryptodome). Run with Debian's own interpreter:

    /usr/bin/python3 vesk_reference.py < request.json > answer.json

One JSON request on standard input ({"op": ..., ...}), one JSON answer on
standard output; a failure is {"error": "..."} and exit status 1.

    /usr/bin/python3 vesk_reference.py --write-corpus DIR

writes stored key sets, sound and damaged, as a fuzzing corpus;

The pairwise sessions: x3dh_initiate and x3dh_accept open one in either
role, ratchet_turn decrypts a peer's envelopes and encrypts replies.
Chunked attachment files: encrypt_file_v4 and decrypt_file_v4 between
files named in the request; legacy_items makes P-256 texts, files and call
signals for a reader's public key.
Group messages: group_roster_hash, group_derive, and group_send and
group_receive for a whole v5 body in either direction.

    /usr/bin/python3 vesk_reference.py --write-corpus-of KIND DIR

the corpus of one other reader (KIND: recovery_envelope, recovery_code,
cloud_draft, account_identity, reset_stage, ratchet_envelope, ratchet_state,
x3dh_initial, remote_bundle, key_transparency).
"""

import base64
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import chunked  # noqa: E402
import device_keys  # noqa: E402
import direct  # noqa: E402
import drafts  # noqa: E402
import group  # noqa: E402
import legacy_p256  # noqa: E402
import pairwise  # noqa: E402
import recovery  # noqa: E402
import transparency  # noqa: E402
from canonical import canonical_json, compact_json  # noqa: E402


def _random(request):
    seed = request.get("seed")
    return device_keys.SeededRandom(seed) if seed else device_keys.SystemRandom()


def op_canonical_json(request):
    return {"utf8_hex": [canonical_json(value).hex() for value in request["values"]]}


def op_generate_key_set(request):
    account_seed = base64.b16decode(request["account_seed_hex"], casefold=True)
    key_set = device_keys.generate_key_set(account_seed, request["now_micros"], _random(request))
    return {"key_set": key_set, "key_set_text": compact_json(key_set).decode("utf-8")}


def op_public_bundle(request):
    bundle = device_keys.public_bundle(request["key_set"], request["user_id"])
    return {"bundle_text": compact_json(bundle).decode("utf-8")}


def op_registration_body(request):
    body = device_keys.registration_body(request["key_set"], request["recovery"], request["user_id"])
    return {"body_text": compact_json(body).decode("utf-8")}


def op_verify_registration(request):
    return device_keys.verify_registration(request["body"], request["user_id"])


def _hex(request, name):
    return base64.b16decode(request[name], casefold=True)


def op_account_identity_record(request):
    return {"record_text": recovery.account_identity_record(_hex(request, "seed_hex")).decode("utf-8")}


def op_recovery_code(request):
    return {"code": recovery.format_code(_hex(request, "secret_hex"))}


def op_parse_recovery_code(request):
    return {"secret_hex": recovery.parse_code(request["code"]).hex()}


def op_create_envelope(request):
    kdf = recovery.ARGON2ID_KDF if request.get("kdf") == "argon2id" else recovery.CURRENT_KDF
    seed = _hex(request, "seed_hex")
    envelope = recovery.create_envelope(seed, request["user_id"], _hex(request, "secret_hex"),
                                        _hex(request, "salt_hex"), _hex(request, "nonce_hex"), kdf,
                                        request.get("signing_user_id"))
    public = device_keys.ed25519_pair(seed)["public_key"]
    return {"envelope": envelope, "public_key": public}


def op_open_envelope(request):
    secret = recovery.parse_code(request["code"])
    seed = recovery.open_envelope(request["public_key"], request["envelope"], secret, request["user_id"])
    return {"seed_hex": seed.hex()}


def op_seal_draft(request):
    sealed = drafts.seal(request["draft"], _hex(request, "seed_hex"), request["user_id"], request["conversation_id"],
                         _hex(request, "nonce_hex"))
    return {"sealed": sealed}


def op_open_draft(request):
    return {"draft": drafts.open_(request["sealed"], _hex(request, "seed_hex"), request["user_id"],
                                  request["conversation_id"])}


def op_x3dh_initiate(request):
    state, initial, secret, size = pairwise.initiate(request["key_set"], request["user_id"],
                                                     request["peer_account_key"], request["peer_device"],
                                                     request["peer_user_id"], request["now_micros"], _random(request))
    return {"state": state.to_json(), "initial": initial, "secret_hex": secret.hex(), "input_size": size}


def op_x3dh_accept(request):
    state, key_set, secret, size, sender = pairwise.accept(request["initial"], request["key_set"], request["user_id"],
                                                           request["now_micros"])
    return {"state": state.to_json(), "key_set": key_set, "secret_hex": secret.hex(), "input_size": size,
            "sender_device_id": sender}


def op_ratchet_turn(request):
    """Decrypts what came in, in the order given, then encrypts the replies."""
    random = _random(request)
    state = pairwise.Ratchet.from_json(request["state"])
    associated = base64.urlsafe_b64decode(request["aad_b64"] + "==")
    now = request["now_micros"]
    plaintexts = [base64.b64encode(state.decrypt(associated, envelope, random, now)).decode("ascii")
                  for envelope in request.get("incoming", [])]
    envelopes = [state.encrypt(associated, base64.b64decode(text), random, now)
                 for text in request.get("outgoing", [])]
    return {"state": state.to_json(), "plaintexts": plaintexts, "envelopes": envelopes}


def _verdict(call):
    try:
        return "none", call()
    except pairwise.ProtocolError as error:
        return str(error), None
    except Exception as error:  # a gap in the reference, shown to the test
        return "reference %s: %s" % (type(error).__name__, error), None


def op_pairwise_differential(request):
    """The bundle and initial-message corpora with the reference's verdicts."""
    import pairwise_corpus

    now = request["now_micros"]
    bundles = []
    for name, text in pairwise_corpus.remote_bundle_corpus():
        device = json.loads(text)
        if not isinstance(device, dict):
            continue
        key = device.get("account_identity_public_key")
        verdicts = [_verdict(lambda fresh=fresh: pairwise.verify_bundle(key, device, pairwise_corpus.USER_ID, now,
                                                                         fresh))[0] for fresh in (True, False)]
        bundles.append({"name": name, "device": device, "fresh": verdicts[0], "stale": verdicts[1]})
    responder = pairwise_corpus.responder_key_set()
    initials = []
    for name, text in pairwise_corpus.x3dh_initial_corpus():
        initial = json.loads(text)
        verdict, accepted = _verdict(lambda: pairwise.accept(initial, json.loads(json.dumps(responder)),
                                                             pairwise_corpus.USER_ID, now))
        initials.append({"name": name, "initial": initial, "verdict": verdict,
                         "secret_hex": accepted[2].hex() if accepted else ""})
    return {"bundles": bundles, "initials": initials, "responder_key_set": responder, "user_id": pairwise_corpus.USER_ID}


def op_verify_direct_bundle(request):
    """Whether a direct bundle's sender_signature verifies under the device key."""
    return {"verified": direct.verifies(request["bundle"], request["signing_public_key"])}


def op_direct_send(request):
    """Device P sends: per claimed device an X3DH initiation and its first
    ratchet message under the message's associated data, then the signed body."""
    random = _random(request)
    now = request["now_micros"]
    fields = request["fields"]
    associated = direct.message_aad(fields["client_message_id"], fields["message_type"], fields["recipient_user_id"],
                                    fields["sender_user_id"], fields["conversation_id"])
    envelopes = {}
    states = {}
    for device in request["devices"]:
        state, initial, _, _ = pairwise.initiate(request["key_set"], fields["sender_user_id"],
                                                 fields["recipient_account_key"], device,
                                                 fields["recipient_user_id"], now, random)
        ratchet = state.encrypt(associated, request["plaintext"].encode("utf-8"), random, now)
        envelopes[device.get("id") or device.get("device_id")] = {"initial": initial, "ratchet": ratchet}
        states[device.get("id") or device.get("device_id")] = state.to_json()
    return {"body": direct.signed_body(request["key_set"], fields, envelopes, {}), "states": states}


def op_direct_receive(request):
    """Device P receives a message that opens a session: X3DH as responder,
    then the ratchet under the associated data P computes from the row."""
    fields = request["fields"]
    bundle = request["body"]["e2ee_bundle"]
    entry = bundle["recipient_envelopes"][request["key_set"]["device_id"]]
    state, key_set, _, _, sender = pairwise.accept(entry["initial"], request["key_set"], fields["recipient_user_id"],
                                                   request["now_micros"])
    signing_key = entry["initial"]["sender_device"]["signing_public_key"]
    associated = direct.message_aad(fields["client_message_id"], fields["message_type"], fields["recipient_user_id"],
                                    fields["sender_user_id"], fields["conversation_id"])
    plaintext = state.decrypt(associated, entry["ratchet"], _random(request), request["now_micros"])
    return {"plaintext": plaintext.decode("utf-8"), "sender_device_id": sender,
            "signature_verified": direct.verifies(bundle, signing_key), "state": state.to_json()}


def op_group_roster_hash(request):
    return {"roster_hash": group.roster_hash(request["group_id"], request["members"])}


def op_group_derive(request):
    key = base64.b16decode(request["chain_key_hex"], casefold=True)
    return {"key_hex": group.derive(key, request["label"], int(request["iteration"])).hex()}


def op_group_send(request):
    """Device P sends a group message to the claimed devices of each member."""
    return {"body": group.send(request["key_set"], request["fields"], request["members"], _random(request),
                               request["now_micros"])}


def op_group_receive(request):
    """Device P opens a group message whose distribution starts its session."""
    return group.receive(request["body"], request["key_set"], request["user_id"], _random(request),
                         request["now_micros"])


def op_transparency_log(request):
    return transparency.log_of(int(request["size"]), request.get("signing_seed"))


OPS = {
    "group_roster_hash": op_group_roster_hash,
    "group_derive": op_group_derive,
    "group_send": op_group_send,
    "group_receive": op_group_receive,
    "transparency_log": op_transparency_log,
    "verify_direct_bundle": op_verify_direct_bundle,
    "direct_send": op_direct_send,
    "direct_receive": op_direct_receive,
    "pairwise_differential": op_pairwise_differential,
    "x3dh_initiate": op_x3dh_initiate,
    "x3dh_accept": op_x3dh_accept,
    "ratchet_turn": op_ratchet_turn,
    "account_identity_record": op_account_identity_record,
    "recovery_code": op_recovery_code,
    "parse_recovery_code": op_parse_recovery_code,
    "create_envelope": op_create_envelope,
    "open_envelope": op_open_envelope,
    "seal_draft": op_seal_draft,
    "open_draft": op_open_draft,
    "canonical_json": op_canonical_json,
    "legacy_sign_bundle": legacy_p256.sign_bundle,
    "legacy_items": legacy_p256.legacy_items,
    "encrypt_file_v4": chunked.encrypt_file,
    "decrypt_file_v4": chunked.decrypt_file,
    "generate_key_set": op_generate_key_set,
    "public_bundle": op_public_bundle,
    "registration_body": op_registration_body,
    "verify_registration": op_verify_registration,
}


def write_corpus(folder):
    import corpus

    os.makedirs(folder, exist_ok=True)
    for name, text in corpus.key_set_corpus():
        with open(os.path.join(folder, name + ".json"), "wb") as out:
            out.write(text)


def write_corpus_of(kind, folder):
    import corpus

    os.makedirs(folder, exist_ok=True)
    for name, data in corpus.CORPORA[kind]():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--write-corpus":
        write_corpus(sys.argv[2])
        return 0
    if len(sys.argv) == 4 and sys.argv[1] == "--write-corpus-of":
        write_corpus_of(sys.argv[2], sys.argv[3])
        return 0
    try:
        request = json.loads(sys.stdin.buffer.read().decode("utf-8", "surrogatepass"))
        answer = OPS[request["op"]](request)
    except Exception as error:  # the test shows whatever went wrong
        json.dump({"error": "%s: %s" % (type(error).__name__, error)}, sys.stdout)
        return 1
    json.dump(answer, sys.stdout, ensure_ascii=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
