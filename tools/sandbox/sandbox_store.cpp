#include "tools/sandbox/sandbox_store.h"

#include "core/json/json_parser.h"
#include "core/json/json_writer.h"
#include "tools/sandbox/sandbox_crypto.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>

#include <algorithm>

namespace vesk::sandbox {
namespace {

JsonObject accountJson(const Account& a)
{
    JsonObject accepted;
    for (auto it = a.acceptedVersions.cbegin(); it != a.acceptedVersions.cend(); ++it) {
        accepted.insert(it.key(), it.value());
    }
    return JsonObject{{QStringLiteral("id"), a.id},
                      {QStringLiteral("email"), a.email},
                      {QStringLiteral("username"), a.username},
                      {QStringLiteral("name"), a.name},
                      {QStringLiteral("birth_date"), a.birthDate},
                      {QStringLiteral("password_hash"), a.passwordHash},
                      {QStringLiteral("mfa_secret"), a.mfaSecret},
                      {QStringLiteral("avatar"), a.avatar},
                      {QStringLiteral("cover"), a.cover},
                      {QStringLiteral("bio"), a.bio},
                      {QStringLiteral("created_at"), a.createdAt},
                      {QStringLiteral("deleted_at"), a.deletedAt},
                      {QStringLiteral("restore_until"), a.restoreUntil},
                      {QStringLiteral("accepted_versions"), accepted},
                      {QStringLiteral("saved_vesks"), [&a] {
                           JsonArray ids;
                           for (const QString& id : a.savedVesks) {
                               ids.append(id);
                           }
                           return ids;
                       }()}};
}

Account accountFrom(const JsonObject& o)
{
    Account a;
    a.id = o[u"id"].toString();
    a.email = o[u"email"].toString();
    a.username = o[u"username"].toString();
    a.name = o[u"name"].toString();
    a.birthDate = o[u"birth_date"].toString();
    a.passwordHash = o[u"password_hash"].toString();
    a.mfaSecret = o[u"mfa_secret"].toString();
    a.avatar = o[u"avatar"].toString();
    a.cover = o[u"cover"].toString();
    a.bio = o[u"bio"].toString();
    a.createdAt = o[u"created_at"].toInt();
    a.deletedAt = o[u"deleted_at"].toInt();
    a.restoreUntil = o[u"restore_until"].toInt();
    const JsonObject& accepted = o[u"accepted_versions"].toObject();
    for (const QString& slug : accepted.keys()) {
        a.acceptedVersions.insert(slug, accepted[slug].toString());
    }
    for (const JsonValue& id : o[u"saved_vesks"].toArray()) {
        a.savedVesks.append(id.toString());
    }
    return a;
}

JsonObject sessionJson(const Session& s)
{
    return JsonObject{{QStringLiteral("token_sha256"), s.tokenHash},     {QStringLiteral("refresh_sha256"), s.refreshHash},
                      {QStringLiteral("id"), s.id},                       {QStringLiteral("account_id"), s.accountId},
                      {QStringLiteral("platform"), s.platform},           {QStringLiteral("device_label"), s.deviceLabel},
                      {QStringLiteral("created_at"), s.createdAt},        {QStringLiteral("expires_at"), s.expiresAt}};
}

Session sessionFrom(const JsonObject& o)
{
    return Session{o[u"token_sha256"].toString(), o[u"refresh_sha256"].toString(), o[u"id"].toString(),
                   o[u"account_id"].toString(),   o[u"platform"].toString(),       o[u"device_label"].toString(),
                   o[u"created_at"].toInt(),      o[u"expires_at"].toInt()};
}

} // namespace

QString isoUtc(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate);
}

SandboxStore::SandboxStore(QString file) : m_file(std::move(file)) {}

bool SandboxStore::load(QString* error)
{
    if (m_file.isEmpty() || !QFile::exists(m_file)) {
        return true;
    }
    QFile file(m_file);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    const std::optional<JsonValue> parsed = tryParseJson(file.readAll());
    if (!parsed || !parsed->isObject()) {
        *error = QStringLiteral("not a JSON object");
        return false;
    }
    const JsonObject& root = parsed->toObject();
    for (const JsonValue& value : root[u"accounts"].toArray()) {
        m_accounts.append(accountFrom(value.toObject()));
    }
    for (const JsonValue& value : root[u"sessions"].toArray()) {
        m_sessions.append(sessionFrom(value.toObject()));
    }
    for (const JsonValue& value : root[u"legal_documents"].toArray()) {
        m_legalDocuments.append(value.toObject());
    }
    m_content = root[u"content"].toObject();
    m_manifestSequence = std::max<qint64>(1, root[u"manifest_sequence"].toInt(1));
    m_bindingRevision = std::max<qint64>(1, root[u"binding_revision"].toInt(1));
    return true;
}

void SandboxStore::save() const
{
    if (m_file.isEmpty()) {
        return;
    }
    JsonArray accounts;
    for (const Account& a : m_accounts) {
        accounts.append(accountJson(a));
    }
    JsonArray sessions;
    for (const Session& s : m_sessions) {
        sessions.append(sessionJson(s));
    }
    JsonArray documents;
    for (const JsonObject& d : m_legalDocuments) {
        documents.append(d);
    }
    const JsonObject root{{QStringLiteral("accounts"), accounts},
                          {QStringLiteral("sessions"), sessions},
                          {QStringLiteral("legal_documents"), documents},
                          {QStringLiteral("content"), m_content},
                          {QStringLiteral("manifest_sequence"), m_manifestSequence},
                          {QStringLiteral("binding_revision"), m_bindingRevision}};
    QSaveFile file(m_file);
    if (file.open(QIODevice::WriteOnly)) {
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.write(writeJson(root));
        file.commit();
    }
}

std::optional<Account> SandboxStore::accountByEmail(const QString& email) const
{
    for (const Account& a : m_accounts) {
        if (a.email == email) {
            return a;
        }
    }
    return std::nullopt;
}

std::optional<Account> SandboxStore::accountById(const QString& id) const
{
    for (const Account& a : m_accounts) {
        if (a.id == id) {
            return a;
        }
    }
    return std::nullopt;
}

bool SandboxStore::usernameTaken(const QString& username) const
{
    return std::any_of(m_accounts.cbegin(), m_accounts.cend(),
                       [&](const Account& a) { return a.username.compare(username, Qt::CaseInsensitive) == 0; });
}

void SandboxStore::putAccount(const Account& account)
{
    for (Account& a : m_accounts) {
        if (a.id == account.id) {
            a = account;
            save();
            return;
        }
    }
    m_accounts.append(account);
    save();
}

IssuedSession SandboxStore::createSession(const QString& accountId, const QString& platform,
                                          const QString& deviceLabel, qint64 now, qint64 lifetimeSeconds)
{
    IssuedSession issued{randomHex(20), randomHex(32), randomUuid()};
    m_sessions.append(Session{sha256Hex(issued.token.toLatin1()), sha256Hex(issued.refresh.toLatin1()), issued.sessionId,
                              accountId, platform, deviceLabel, now, now + lifetimeSeconds});
    save();
    return issued;
}

std::optional<Session> SandboxStore::sessionForToken(const QString& token) const
{
    const QByteArray hash = sha256Hex(token.toLatin1()).toLatin1();
    for (const Session& s : m_sessions) {
        if (sameSecret(s.tokenHash.toLatin1(), hash)) {
            return s;
        }
    }
    return std::nullopt;
}

QList<Session> SandboxStore::sessionsOf(const QString& accountId) const
{
    QList<Session> out;
    for (const Session& s : m_sessions) {
        if (s.accountId == accountId) {
            out.append(s);
        }
    }
    return out;
}

void SandboxStore::endSession(const QString& token)
{
    const QString hash = sha256Hex(token.toLatin1());
    m_sessions.removeIf([&](const Session& s) { return s.tokenHash == hash; });
    save();
}

void SandboxStore::endSessionsOf(const QString& accountId)
{
    m_sessions.removeIf([&](const Session& s) { return s.accountId == accountId; });
    save();
}

void SandboxStore::expireSessions(qint64 now)
{
    for (Session& s : m_sessions) {
        s.expiresAt = std::min(s.expiresAt, now - 1);
    }
    save();
}

void SandboxStore::setLegalDocuments(QList<JsonObject> documents)
{
    m_legalDocuments = std::move(documents);
    save();
}

std::optional<JsonObject> SandboxStore::legalDocument(const QString& slug) const
{
    for (const JsonObject& d : m_legalDocuments) {
        if (d[u"slug"].toString() == slug) {
            return d;
        }
    }
    return std::nullopt;
}

bool SandboxStore::raiseLegalVersion(const QString& slug, qint64 now)
{
    for (JsonObject& d : m_legalDocuments) {
        if (d[u"slug"].toString() != slug) {
            continue;
        }
        bool ok = false;
        const qint64 version = d[u"version"].toString().toLongLong(&ok);
        d.insert(QStringLiteral("version"), QString::number(ok ? version + 1 : 2));
        d.insert(QStringLiteral("effective_at"),
                 isoUtc(now));
        save();
        return true;
    }
    return false;
}

void SandboxStore::setContent(JsonObject content)
{
    m_content = std::move(content);
    save();
}

} // namespace vesk::sandbox
