#include "core/crypto/chat_group_roster.h"

#include "core/api/manifest/base64url.h"
#include "core/crypto/canonical_json.h"
#include "core/crypto/chat_e2ee_v4_exception.h"
#include "core/crypto/chat_e2ee_v4_values.h"
#include "core/crypto/chat_remote_device_bundle.h"
#include "core/crypto/crypto_json_fields.h"
#include "core/util/sha256.h"

#include <QSet>

#include <algorithm>

namespace vesk {
namespace {

constexpr qint64 kMaxRegistrationId = 16380;

[[noreturn]] void refuseRoster(const char* code)
{
    throw ChatE2EEV4Exception(QString::fromLatin1(code));
}

[[noreturn]] void invalidRoster()
{
    refuseRoster("invalid_group_e2ee_v5_roster");
}

QList<JsonObject> rosterObjects(const JsonValue& value)
{
    QList<JsonObject> list;
    if (value.isArray()) {
        for (const JsonValue& element : value.toArray()) {
            if (element.isObject() && !element.toObject().isEmpty()) {
                list.append(element.toObject());
            }
        }
    }
    return list;
}

qint64 rosterUserId(const JsonValue& value)
{
    if (value.isInt()) {
        return value.toInt();
    }
    if (value.isString()) {
        bool ok = false;
        const qint64 parsed = value.toString().trimmed().toLongLong(&ok, 10);
        return ok ? parsed : -1;
    }
    return -1;
}

bool strictKey32(const QString& text)
{
    return e2ee::b64decode(JsonValue(text)).size() == 32;
}

} // namespace

GroupRoster GroupRoster::verified(const JsonObject& response, const QString& groupId)
{
    const JsonValue& version = response.value(u"version");
    const bool five = (version.isInt() && version.toInt() == 5) || (version.isDouble() && version.toDouble() == 5.0);
    if (!five || response.value(u"ready") != JsonValue(true) || fieldText(response.value(u"group_id")) != groupId) {
        refuseRoster("group_e2ee_v5_roster_not_ready");
    }
    QList<GroupRosterMember> members;
    QSet<qint64> seenUsers;
    QSet<QString> seenDevices;
    for (const JsonObject& memberJson : rosterObjects(response.value(u"members"))) {
        GroupRosterMember member;
        member.userId = rosterUserId(memberJson.value(u"user_id"));
        member.accountIdentityPublicKey = fieldText(memberJson.value(u"account_identity_public_key"));
        member.accountIdentityFingerprint = fieldText(memberJson.value(u"account_identity_fingerprint"));
        if (member.userId < 1 || seenUsers.contains(member.userId)) {
            invalidRoster();
        }
        seenUsers.insert(member.userId);
        if (!strictKey32(member.accountIdentityPublicKey)
            || member.accountIdentityFingerprint
                != ChatRemoteDeviceBundle::accountFingerprint(member.accountIdentityPublicKey)) {
            invalidRoster();
        }
        for (const JsonObject& deviceJson : rosterObjects(memberJson.value(u"devices"))) {
            const JsonValue& registration = deviceJson.value(u"registration_id");
            if (!registration.isInt() || registration.toInt() < 1 || registration.toInt() > kMaxRegistrationId) {
                invalidRoster();
            }
            GroupRosterDevice device{
                .id = fieldText(deviceJson.value(u"id")),
                .deviceFingerprint = fieldText(deviceJson.value(u"device_fingerprint")),
                .identityPublicKey = fieldText(deviceJson.value(u"identity_public_key")),
                .signingPublicKey = fieldText(deviceJson.value(u"signing_public_key")),
                .registrationId = registration.toInt(),
            };
            if (device.id.isEmpty() || seenDevices.contains(device.id)) {
                invalidRoster();
            }
            seenDevices.insert(device.id);
            if (!strictKey32(device.identityPublicKey) || !strictKey32(device.signingPublicKey)) {
                invalidRoster();
            }
            // A part that is not ASCII has no fingerprint, and none matches it.
            const QString expected = ChatRemoteDeviceBundle::calculateDeviceFingerprint(
                member.accountIdentityPublicKey, device.id, device.identityPublicKey, device.signingPublicKey);
            if (expected.isEmpty() || device.deviceFingerprint != expected) {
                invalidRoster();
            }
            member.devices.insert(device.id, device);
        }
        if (member.devices.isEmpty()) {
            refuseRoster("group_e2ee_v5_roster_not_ready");
        }
        members.append(std::move(member));
    }
    if (members.isEmpty()) {
        refuseRoster("group_e2ee_v5_roster_not_ready");
    }
    std::sort(members.begin(), members.end(),
              [](const GroupRosterMember& a, const GroupRosterMember& b) { return a.userId < b.userId; });
    QString hash = hashOf(groupId, members);
    if (hash != fieldText(response.value(u"roster_hash"))) {
        refuseRoster("group_roster_hash_mismatch");
    }
    return GroupRoster(std::move(hash), std::move(members));
}

QString GroupRoster::hashOf(const QString& groupId, const QList<GroupRosterMember>& members)
{
    QList<const GroupRosterMember*> sorted;
    for (const GroupRosterMember& member : members) {
        sorted.append(&member);
    }
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const GroupRosterMember* a, const GroupRosterMember* b) { return a->userId < b->userId; });
    JsonArray memberList;
    for (const GroupRosterMember* member : sorted) {
        JsonArray devices;
        // QMap keeps its keys in code-unit order.
        for (const GroupRosterDevice& device : member->devices) {
            devices.append(JsonObject{
                {QStringLiteral("id"), device.id},
                {QStringLiteral("device_fingerprint"), device.deviceFingerprint},
                {QStringLiteral("identity_public_key"), device.identityPublicKey},
                {QStringLiteral("signing_public_key"), device.signingPublicKey},
                {QStringLiteral("registration_id"), device.registrationId},
            });
        }
        memberList.append(JsonObject{
            {QStringLiteral("user_id"), member->userId},
            {QStringLiteral("account_identity_public_key"), member->accountIdentityPublicKey},
            {QStringLiteral("account_identity_fingerprint"), member->accountIdentityFingerprint},
            {QStringLiteral("devices"), devices},
        });
    }
    const JsonObject input{
        {QStringLiteral("version"), 5},
        {QStringLiteral("group_id"), groupId},
        {QStringLiteral("members"), memberList},
    };
    return b64(sha256(canonicalJsonUtf8(JsonValue(input))));
}

std::optional<GroupRosterMember> GroupRoster::member(qint64 userId) const
{
    for (const GroupRosterMember& member : m_members) {
        if (member.userId == userId) {
            return member;
        }
    }
    return std::nullopt;
}

} // namespace vesk
