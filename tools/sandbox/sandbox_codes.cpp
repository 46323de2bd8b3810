#include "tools/sandbox/sandbox_codes.h"

#include "tools/sandbox/sandbox_crypto.h"

namespace vesk::sandbox {

QString SandboxCodes::key(Purpose purpose, const QString& email)
{
    return QString::number(int(purpose)) + u':' + email;
}

std::optional<QString> SandboxCodes::issue(Purpose purpose, const QString& email, qint64 now)
{
    Code& code = m_codes[key(purpose, email)];
    code.issuedAt.removeIf([now](qint64 at) { return at <= now - kLifetimeSeconds; });
    if (code.issuedAt.size() >= kMaxCodesPerWindow) {
        return std::nullopt;
    }
    code.issuedAt.append(now);
    code.digits = randomDigits(6);
    code.expiresAt = now + kLifetimeSeconds;
    code.wrong = 0;
    return code.digits;
}

SandboxCodes::Check SandboxCodes::check(Purpose purpose, const QString& email, const QString& given, qint64 now)
{
    const auto found = m_codes.find(key(purpose, email));
    if (found == m_codes.end() || found->digits.isEmpty()) {
        return Check::NotFound;
    }
    if (found->expiresAt <= now) {
        return Check::Expired;
    }
    if (!sameSecret(found->digits.toLatin1(), given.toLatin1())) {
        if (++found->wrong >= kMaxAttempts) {
            found->digits.clear();
        }
        return Check::Wrong;
    }
    return Check::Ok;
}

void SandboxCodes::consume(Purpose purpose, const QString& email)
{
    const auto found = m_codes.find(key(purpose, email));
    if (found != m_codes.end()) {
        found->digits.clear();
    }
}

QString SandboxCodes::openRegistration(const QString& email, qint64 now)
{
    const QString session = randomHex(24);
    m_registrations.insert(session, {email, now + kLifetimeSeconds * 3});
    return session;
}

std::optional<QString> SandboxCodes::registrationEmail(const QString& session, qint64 now) const
{
    const auto found = m_registrations.constFind(session);
    if (found == m_registrations.constEnd() || found->second <= now) {
        return std::nullopt;
    }
    return found->first;
}

void SandboxCodes::closeRegistration(const QString& session)
{
    m_registrations.remove(session);
}

} // namespace vesk::sandbox
