// Sending a group message: encrypted once under this device's sender-key
// chain, the chain key of its position delivered to every device the
// verified roster vouches for through the pairwise sessions, the bundle
// signed by this device. Everything the send changes lands in one write.
#include "core/api/manifest/base64url.h"
#include "core/crypto/canonical_json.h"
#include "core/crypto/chat_device_key_material.h"
#include "core/crypto/chat_e2ee_v4_exception.h"
#include "core/crypto/chat_e2ee_v4_service.h"
#include "core/crypto/chat_e2ee_v4_store_batch.h"
#include "core/crypto/chat_group_message_opening.h"
#include "core/crypto/chat_group_roster.h"
#include "core/crypto/chat_group_sender_key.h"
#include "core/crypto/crypto_json_fields.h"
#include "core/crypto/secret_scratch.h"
#include "core/crypto/tolvane_chat_e2ee_v4_transport.h"
#include "core/json/json_parser.h"
#include "core/json/json_writer.h"
#include "core/storage/secure_store.h"
#include "core/util/path_segments.h"

#include <QSet>

#include <algorithm>

namespace vesk {
namespace {

const QString kGroupBodyScheme = QStringLiteral("sender-key-ratchet-aes-gcm-v5");

QString groupDeviceIdOf(const JsonObject& device)
{
    const JsonValue& id = device.value(u"id");
    return fieldText(id.isNull() ? device.value(u"device_id") : id);
}

// Chain states read for one send are wiped however it ends.
struct SenderStatesOnExit {
    std::optional<ChatGroupSenderKeyState>& current;
    std::optional<ChatGroupSenderEncryption>& encryption;
    ~SenderStatesOnExit()
    {
        if (current) {
            current->destroy();
        }
        if (encryption) {
            encryption->destroyDistribution();
            encryption->nextState.destroy();
        }
    }
};

} // namespace

QString ChatE2EEV4Service::groupConversationId(const QString& groupId)
{
    return QStringLiteral("group-") + groupId;
}

QCoro::Task<GroupRoster> ChatE2EEV4Service::loadVerifiedGroupRoster(Boundary boundary, QString groupId)
{
    // The group id is one path segment, encoded, whatever it holds.
    const QString path = QStringLiteral("/messages/e2ee/v5") + buildPath({u"groups", groupId, u"roster"});
    const JsonObject response = co_await m_transport->getJson(path, boundary);
    boundary.check();
    co_return GroupRoster::verified(response, groupId);
}

void ChatE2EEV4Service::verifyClaimedGroupMember(const GroupRosterMember& member, const QString& accountKey,
                                                 const QList<JsonObject>& devices, const QString& leaveOut)
{
    if (accountKey != member.accountIdentityPublicKey) {
        throw ChatE2EEV4Exception(QStringLiteral("group_roster_account_identity_changed"));
    }
    QHash<QString, JsonObject> claimed;
    for (const JsonObject& device : devices) {
        claimed.insert(groupDeviceIdOf(device), device);
    }
    QList<const GroupRosterDevice*> expected;
    for (const GroupRosterDevice& device : member.devices) {
        if (leaveOut.isEmpty() || device.id != leaveOut) {
            expected.append(&device);
        }
    }
    bool sameSet = claimed.size() == expected.size() && claimed.size() == devices.size();
    for (const GroupRosterDevice* device : expected) {
        sameSet = sameSet && claimed.contains(device->id);
    }
    if (!sameSet) {
        throw ChatE2EEV4Exception(QStringLiteral("group_e2ee_v5_device_set_changed"));
    }
    for (const GroupRosterDevice* device : expected) {
        const JsonObject& object = claimed[device->id];
        if (fieldText(object.value(u"identity_public_key")) != device->identityPublicKey
            || fieldText(object.value(u"signing_public_key")) != device->signingPublicKey
            || fieldText(object.value(u"device_fingerprint")) != device->deviceFingerprint) {
            throw ChatE2EEV4Exception(QStringLiteral("group_roster_device_key_changed"));
        }
    }
}

QCoro::Task<std::optional<ChatGroupSenderKeyState>> ChatE2EEV4Service::readGroupSender(Boundary boundary,
                                                                                      ChatE2EEV4StoreBatch& batch,
                                                                                      QString groupId)
{
    const QString stableKey = groupSenderKey(boundary.userId, groupId);
    std::optional<QString> text = co_await batch.read(stableKey);
    boundary.check();
    if (!text || text->isEmpty()) {
        text.reset();
        const QString suffix = u':' + shortHash(groupId);
        const QMap<QString, QString> older = co_await batch.readAllWithPrefix(
            legacyCopiesPrefix(QLatin1StringView(":group-sender:"), boundary.userId));
        boundary.check();
        std::optional<ChatGroupSenderKeyState> kept;
        for (auto it = older.cbegin(); it != older.cend(); ++it) {
            if (!it.key().endsWith(suffix) || it->isEmpty()) {
                continue;
            }
            const std::optional<JsonValue> parsed = tryParseJson(it->toUtf8());
            if (!parsed || !parsed->isObject()) {
                continue;
            }
            std::optional<ChatGroupSenderKeyState> candidate;
            try {
                candidate.emplace(ChatGroupSenderKeyState::fromJson(parsed->toObject()));
            } catch (const ChatGroupSenderKeyException&) {
                continue;
            }
            if (candidate->groupId() != groupId) {
                candidate->destroy();
            } else if (!kept || candidate->iteration() > kept->iteration()) {
                if (kept) {
                    kept->destroy();
                }
                kept = std::move(candidate);
            } else {
                candidate->destroy();
            }
        }
        if (kept) {
            text = writeJsonString(JsonValue(kept->toJson()));
            batch.write(stableKey, *text);
            kept->destroy();
        }
    }
    if (!text) {
        co_return std::nullopt;
    }
    const crypto_detail::WipedTextOnExit wiped{*text};
    const JsonValue parsed = parseJson(text->toUtf8());
    if (!parsed.isObject()) {
        throw FormatError(QStringLiteral("stored group sender state is not a JSON object"));
    }
    co_return ChatGroupSenderKeyState::fromJson(parsed.toObject());
}

void ChatE2EEV4Service::writeGroupSender(const Boundary& boundary, ChatE2EEV4StoreBatch& batch,
                                         const ChatGroupSenderKeyState& state)
{
    boundary.check();
    batch.write(groupSenderKey(boundary.userId, state.groupId()), writeJsonString(JsonValue(state.toJson())));
}

QCoro::Task<JsonObject> ChatE2EEV4Service::encryptedGroupBody(ChatE2EEV4GroupBodyRequest request)
{
    const Boundary boundary{request.userId, request.sessionId.trimmed(), request.isCurrent};
    ChatE2EEV4RatchetRelease hold = co_await acquireRatchetMutation(boundary);

    const QString pendingKey = pendingBundleKey(boundary.userId, request.clientMessageId);
    const std::optional<QString> pending = co_await m_secureStore->read(pendingKey);
    boundary.check();
    if (pending && !pending->isEmpty()) {
        const JsonValue stored = parseJson(pending->toUtf8());
        if (!stored.isObject()) {
            throw FormatError(QStringLiteral("stored pending message is not a JSON object"));
        }
        co_return stored.toObject();
    }

    ChatDeviceKeyMaterial material = co_await requireDevice(boundary);
    const crypto_detail::DestroyedOnExit<ChatDeviceKeyMaterial> destroyed{material};
    const GroupRoster roster = co_await loadVerifiedGroupRoster(boundary, request.groupId);
    const std::optional<GroupRosterMember> self = roster.member(boundary.userId);
    if (!self) {
        throw ChatE2EEV4Exception(QStringLiteral("group_membership_required"));
    }
    if (self->accountIdentityPublicKey != b64(material.accountIdentity().publicKey())) {
        throw ChatE2EEV4Exception(QStringLiteral("own_account_identity_mismatch"));
    }

    ChatE2EEV4StoreBatch batch(*m_secureStore);
    const ChatGroupSenderKey engine(m_random, m_clock);
    std::optional<ChatGroupSenderKeyState> chain = co_await readGroupSender(boundary, batch, request.groupId);
    std::optional<ChatGroupSenderEncryption> encryption;
    const SenderStatesOnExit wiped{chain, encryption};
    if (chain && (chain->senderDeviceId() != material.deviceId() || engine.mustRotate(*chain, roster.rosterHash()))) {
        chain->destroy();
        chain.reset();
    }
    if (!chain) {
        chain.emplace(engine.generate(request.groupId, roster.rosterHash(), material.deviceId()));
    }
    encryption.emplace(engine.encrypt(request.clientMessageId, request.messageType, request.plaintext.toUtf8(),
                                      boundary.userId, *chain));
    QString distributionText = QString::fromUtf8(canonicalJsonUtf8(
        JsonValue(ChatGroupSenderKey::distributionPayload(encryption->distributionChainKey, encryption->header))));
    const crypto_detail::WipedTextOnExit distributionWiped{distributionText};

    const QString claimContext = QStringLiteral("group:") + request.groupId + u':' + roster.rosterHash();
    JsonObject distributions;
    QStringList recipients;
    for (const GroupRosterMember& member : roster.members()) {
        const bool ownAccount = member.userId == boundary.userId;
        const ClaimedDevices claimed = co_await claimDevices(boundary, claimContext, member.userId);
        verifyClaimedGroupMember(member, claimed.accountKey, claimed.devices,
                                 ownAccount ? material.deviceId() : QString());
        if (!ownAccount) {
            co_await pinAccountIdentity(claimed.accountKey, member.userId, boundary.userId);
            boundary.check();
        }
        QList<JsonObject> targets;
        for (const JsonObject& device : claimed.devices) {
            if (groupDeviceIdOf(device) != material.deviceId()) {
                targets.append(device);
            }
        }
        if (targets.isEmpty()) {
            continue;
        }
        const JsonObject entries = co_await encryptForDevices(
            chat_group_message::distributionAad(encryption->header, member.userId), boundary, batch, targets,
            material, distributionText, claimed.accountKey, member.userId);
        distributions.insert(QString::number(member.userId), entries);
        recipients.append(entries.keys());
    }
    std::sort(recipients.begin(), recipients.end());
    JsonArray recipientList;
    for (const QString& id : recipients) {
        recipientList.append(id);
    }

    JsonObject bundle = encryption->header;
    bundle.insert(QStringLiteral("sender_signing_public_key"), b64(material.signing().publicKey()));
    bundle.insert(QStringLiteral("recipient_device_ids"), recipientList);
    bundle.insert(QStringLiteral("distributions"), distributions);
    if (!request.attachments.isEmpty()) {
        bundle.insert(QStringLiteral("attachments"), request.attachments);
    }
    JsonObject signedPart = bundle;
    signedPart.insert(QStringLiteral("ciphertext"), encryption->ciphertext);
    signedPart.insert(QStringLiteral("iv"), encryption->iv);
    bundle.insert(QStringLiteral("sender_signature"),
                  b64(material.signing().sign(canonicalJsonUtf8(JsonValue(signedPart)))));
    const JsonObject body{
        {QStringLiteral("ciphertext"), encryption->ciphertext},
        {QStringLiteral("iv"), encryption->iv},
        {QStringLiteral("scheme"), kGroupBodyScheme},
        {QStringLiteral("client_message_id"), request.clientMessageId},
        {QStringLiteral("e2ee_bundle"), bundle},
    };

    // Chain, sessions, signing records, pending body and text land together,
    // so a send that fails midway keeps every session's first message.
    writeGroupSender(boundary, batch, encryption->nextState);
    batch.write(pendingKey, writeJsonString(JsonValue(body)));
    stageLocalPlaintext(boundary, batch, request.clientMessageId, request.plaintext,
                        groupConversationId(request.groupId), boundary.userId);
    boundary.check();
    co_await batch.commit();
    boundary.check();
    co_return body;
}

} // namespace vesk
