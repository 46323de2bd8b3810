#pragma once

#include "core/json/json_value.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace vesk {

struct GroupRosterDevice {
    QString id;
    QString deviceFingerprint;
    QString identityPublicKey;
    QString signingPublicKey;
    qint64 registrationId = 0;
};

struct GroupRosterMember {
    qint64 userId = 0;
    QString accountIdentityPublicKey;
    QString accountIdentityFingerprint;
    // By identifier, in code-unit order; never empty.
    QMap<QString, GroupRosterDevice> devices;
};

// The members and devices of a group as this device checked them itself:
// every fingerprint recomputed, every identifier unique, the hash over the
// sorted roster equal to the service's. Only `verified` makes one.
class GroupRoster {
public:
    // Throws ChatE2EEV4Exception "group_e2ee_v5_roster_not_ready",
    // "invalid_group_e2ee_v5_roster" or "group_roster_hash_mismatch"; a key
    // text that is not strict base64url is FormatError "invalid base64url".
    [[nodiscard]] static GroupRoster verified(const JsonObject& response, const QString& groupId);
    // b64 of SHA-256 over the canonical {version 5, group_id, members} with
    // members by user id and devices by identifier.
    [[nodiscard]] static QString hashOf(const QString& groupId, const QList<GroupRosterMember>& members);

    [[nodiscard]] const QString& rosterHash() const noexcept { return m_rosterHash; }
    // Ascending by user identifier.
    [[nodiscard]] const QList<GroupRosterMember>& members() const noexcept { return m_members; }
    [[nodiscard]] std::optional<GroupRosterMember> member(qint64 userId) const;

private:
    GroupRoster(QString rosterHash, QList<GroupRosterMember> members)
        : m_rosterHash(std::move(rosterHash)), m_members(std::move(members))
    {
    }

    QString m_rosterHash;
    QList<GroupRosterMember> m_members;
};

} // namespace vesk
