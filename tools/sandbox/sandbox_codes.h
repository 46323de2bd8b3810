#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace vesk::sandbox {

// The e-mail codes the sandbox has "sent" and the registration sessions its
// confirmations opened. Memory only: a restart asks for a new code.
class SandboxCodes {
public:
    enum class Purpose { SignIn, Restore, PasswordReset };
    enum class Check { Ok, NotFound, Expired, Wrong };

    static constexpr qint64 kLifetimeSeconds = 600;
    static constexpr int kMaxAttempts = 5;
    static constexpr int kMaxCodesPerWindow = 5; // per address and purpose, per lifetime

    // A new 6-digit code (it replaces the previous one); none when the
    // address asked too often.
    [[nodiscard]] std::optional<QString> issue(Purpose purpose, const QString& email, qint64 now);
    // A wrong code counts; the fifth wrong one ends the code.
    Check check(Purpose purpose, const QString& email, const QString& code, qint64 now);
    void consume(Purpose purpose, const QString& email);

    [[nodiscard]] QString openRegistration(const QString& email, qint64 now);
    [[nodiscard]] std::optional<QString> registrationEmail(const QString& session, qint64 now) const;
    void closeRegistration(const QString& session);

private:
    struct Code {
        QString digits;
        qint64 expiresAt = 0;
        int wrong = 0;
        QList<qint64> issuedAt;
    };
    [[nodiscard]] static QString key(Purpose purpose, const QString& email);

    QHash<QString, Code> m_codes;
    QHash<QString, QPair<QString, qint64>> m_registrations; // session -> (e-mail, expiry)
};

} // namespace vesk::sandbox
