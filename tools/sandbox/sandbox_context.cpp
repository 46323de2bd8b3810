#include "tools/sandbox/sandbox_context.h"

#include "tools/sandbox/api_router.h"
#include "tools/sandbox/seed_legal.h"

#include <QRegularExpression>

namespace vesk::sandbox {

QString normalizedEmail(const QString& email)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-z0-9._%+-]{1,64}@[a-z0-9-]+(\\.[a-z0-9-]+)+")));
    const QString address = email.trimmed().toLower();
    if (address.size() > 254 || !pattern.match(address).hasMatch()) {
        throw ApiError{400, QStringLiteral("invalid_email")};
    }
    return address;
}

JsonObject SandboxContext::profileJson(const Account& account) const
{
    const auto media = [this](const QString& path) {
        return path.startsWith(u'/') ? QStringLiteral("https://") + hosts.mediaHost + path : path;
    };
    return JsonObject{{QStringLiteral("id"), account.id},
                      {QStringLiteral("username"), account.username},
                      {QStringLiteral("name"), account.name},
                      {QStringLiteral("display_name"), account.name},
                      {QStringLiteral("email"), account.email},
                      {QStringLiteral("avatar"), media(account.avatar)},
                      {QStringLiteral("cover"), media(account.cover)},
                      {QStringLiteral("bio"), account.bio},
                      {QStringLiteral("birth_date"), account.birthDate}};
}

JsonObject SandboxContext::signIn(const Account& account, const ApiCall& call)
{
    const QString platform = call.body[u"platform"].toString().left(32);
    const QString label = call.body[u"device_label"].toString().left(64);
    const IssuedSession issued =
        store.createSession(account.id, platform, label, now(), settings.sessionLifetimeSeconds);
    log.note(QStringLiteral("signed in: %1 (%2, session %3)").arg(account.email, label, issued.sessionId));
    return JsonObject{{QStringLiteral("token"), issued.token},
                      {QStringLiteral("refresh"), issued.refresh},
                      {QStringLiteral("session_id"), issued.sessionId},
                      {QStringLiteral("user"), profileJson(account)}};
}

QList<JsonObject> SandboxContext::outstandingLegal(const Account& account) const
{
    QList<JsonObject> out;
    for (const QString& slug : registrationLegalSlugs()) {
        const std::optional<JsonObject> document = store.legalDocument(slug);
        if (document && account.acceptedVersions.value(slug) != (*document)[u"version"].toString()) {
            out.append(*document);
        }
    }
    return out;
}

} // namespace vesk::sandbox
