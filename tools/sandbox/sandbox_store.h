#pragma once

#include "core/json/json_value.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace vesk::sandbox {

// Seconds since the epoch as an ISO 8601 UTC date-time.
[[nodiscard]] QString isoUtc(qint64 seconds);

struct Account {
    QString id;
    QString email;
    QString username;
    QString name;
    QString birthDate;    // YYYY-MM-DD
    QString passwordHash; // empty: no password (sign-in by code alone)
    QString mfaSecret;    // base32; empty: no two-factor step
    QString avatar;       // media URLs
    QString cover;
    QString bio;
    qint64 createdAt = 0;
    qint64 deletedAt = 0;    // 0: not deleted
    qint64 restoreUntil = 0; // deleted accounts: the end of the restore period
    QMap<QString, QString> acceptedVersions; // legal slug -> accepted edition
    QStringList savedVesks;
};

struct Session {
    QString tokenHash; // SHA-256 of the token; the token itself is never stored
    QString refreshHash;
    QString id;
    QString accountId;
    QString platform;
    QString deviceLabel;
    qint64 createdAt = 0;
    qint64 expiresAt = 0;
};

// What a sign-in hands out (the only time the token exists in the clear).
struct IssuedSession {
    QString token;
    QString refresh;
    QString sessionId;
};

// The sandbox's state: accounts, sessions, the legal catalogue with every
// account's acceptances, the demo content and the counters of the signed
// envelopes. Kept in memory and, when it has a file, written there (whole,
// atomically) after every change, so a restart keeps it.
class SandboxStore {
public:
    explicit SandboxStore(QString file = {});

    // Reads the file when it exists; false (with the reason) when it is unreadable.
    bool load(QString* error);
    void save() const;
    [[nodiscard]] bool isEmpty() const { return m_accounts.isEmpty() && m_legalDocuments.isEmpty(); }

    [[nodiscard]] const QList<Account>& accounts() const { return m_accounts; }
    [[nodiscard]] std::optional<Account> accountByEmail(const QString& email) const;
    [[nodiscard]] std::optional<Account> accountById(const QString& id) const;
    [[nodiscard]] bool usernameTaken(const QString& username) const;
    void putAccount(const Account& account); // adds or replaces by id

    [[nodiscard]] IssuedSession createSession(const QString& accountId, const QString& platform,
                                              const QString& deviceLabel, qint64 now, qint64 lifetimeSeconds);
    // The session of a token, expired or not.
    [[nodiscard]] std::optional<Session> sessionForToken(const QString& token) const;
    [[nodiscard]] QList<Session> sessionsOf(const QString& accountId) const;
    void endSession(const QString& token);
    void endSessionsOf(const QString& accountId);
    // Every session ends now: the next request with its token is refused.
    void expireSessions(qint64 now);

    // Legal documents in the service's JSON form, in catalogue order.
    [[nodiscard]] const QList<JsonObject>& legalDocuments() const { return m_legalDocuments; }
    void setLegalDocuments(QList<JsonObject> documents);
    [[nodiscard]] std::optional<JsonObject> legalDocument(const QString& slug) const;
    // Publishes the next edition of a document; false when there is no such slug.
    bool raiseLegalVersion(const QString& slug, qint64 now);

    [[nodiscard]] const JsonObject& content() const { return m_content; }
    void setContent(JsonObject content);

    [[nodiscard]] qint64 manifestSequence() const { return m_manifestSequence; }
    [[nodiscard]] qint64 bindingRevision() const { return m_bindingRevision; }

private:
    QString m_file;
    QList<Account> m_accounts;
    QList<Session> m_sessions;
    QList<JsonObject> m_legalDocuments;
    JsonObject m_content;
    qint64 m_manifestSequence = 1;
    qint64 m_bindingRevision = 1;
};

} // namespace vesk::sandbox
