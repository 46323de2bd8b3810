// E-mail sign-in and registration by code, with the password and two-factor
// steps, and the sign-in stage reports.
#include "tools/sandbox/sandbox_store.h"
#include "tools/sandbox/api_router.h"
#include "tools/sandbox/auth_steps.h"
#include "tools/sandbox/endpoints.h"
#include "tools/sandbox/sandbox_context.h"
#include "tools/sandbox/seed_legal.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

namespace vesk::sandbox {
namespace {

using Purpose = SandboxCodes::Purpose;

const QStringList kStages{
    QStringLiteral("email_entry"),        QStringLiteral("email_code_entry"),
    QStringLiteral("password_entry"),     QStringLiteral("mfa_entry"),
    QStringLiteral("registration_form"),  QStringLiteral("registration_documents_unavailable"),
    QStringLiteral("legal_confirmation"), QStringLiteral("password_recovery"),
    QStringLiteral("password_recovery_code"), QStringLiteral("password_recovery_mfa"),
    QStringLiteral("profile_unavailable"), QStringLiteral("feed_ready"),
    QStringLiteral("feed_unavailable")};

constexpr int kMinAgeYears = 14;


QDate validBirthDate(const QString& text, qint64 now)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("\\d{4}-\\d{2}-\\d{2}")));
    const QDate date = QDate::fromString(text, Qt::ISODate);
    const QDate today = QDateTime::fromSecsSinceEpoch(now, Qt::UTC).date();
    if (!pattern.match(text).hasMatch() || !date.isValid() || date.year() < 1900 || date.addYears(kMinAgeYears) > today) {
        throw ApiError{400, QStringLiteral("invalid_birth_date")};
    }
    return date;
}

// Both steps of an account that asks for them; throws or answers the demand.
std::optional<JsonObject> passwordAndMfaDemand(SandboxContext& context, const Account& account, const ApiCall& call)
{
    const QString password = call.text(QStringLiteral("password"), 256, false);
    if (!account.passwordHash.isEmpty()) {
        if (password.isEmpty()) {
            return JsonObject{{QStringLiteral("password_required"), true}};
        }
        if (!checkPassword(password, account.passwordHash)) {
            throw ApiError{400, QStringLiteral("invalid_credentials")};
        }
    }
    if (!account.mfaSecret.isEmpty()) {
        const QString mfa = call.text(QStringLiteral("mfa_code"), 16, false).trimmed();
        if (mfa.isEmpty()) {
            context.log.note(QStringLiteral("two-factor code for %1: %2 (authenticator secret %3)")
                                 .arg(account.email, totpCode(account.mfaSecret, context.now()), account.mfaSecret));
            return JsonObject{{QStringLiteral("mfa_required"), true}};
        }
        if (!checkTotp(account.mfaSecret, mfa, context.now())) {
            throw ApiError{400, QStringLiteral("invalid_mfa_code")};
        }
    }
    return std::nullopt;
}

} // namespace

void checkCode(SandboxContext& context, Purpose purpose, const QString& email, const QString& code)
{
    switch (context.codes.check(purpose, email, code, context.now())) {
    case SandboxCodes::Check::Ok: return;
    case SandboxCodes::Check::NotFound: throw ApiError{400, QStringLiteral("code_not_found")};
    case SandboxCodes::Check::Expired: throw ApiError{400, QStringLiteral("code_expired")};
    case SandboxCodes::Check::Wrong: throw ApiError{400, QStringLiteral("invalid_code")};
    }
}

// Shared by the recovery endpoints.
std::optional<JsonObject> accountStepDemand(SandboxContext& context, const Account& account, const ApiCall& call)
{
    return passwordAndMfaDemand(context, account, call);
}

void sendCode(SandboxContext& context, Purpose purpose, const QString& email, const QString& what)
{
    const std::optional<QString> code = context.codes.issue(purpose, email, context.now());
    if (!code) {
        throw ApiError{429, QStringLiteral("too_many_requests")};
    }
    context.log.note(QStringLiteral("%1 e-mail code for %2: %3").arg(what, email, *code));
}

void addEmailAuthEndpoints(ApiRouter& router, SandboxContext& context)
{
    router.add("POST", QStringLiteral("/auth/email/send-code/"), Access::Public, [&context](ApiCall& call) {
        const QString email = normalizedEmail(call.text(QStringLiteral("email"), 254));
        sendCode(context, Purpose::SignIn, email, QStringLiteral("sign-in"));
        return jsonResponse(200, JsonObject{{QStringLiteral("detail"), QStringLiteral("code_sent")}});
    });

    router.add("POST", QStringLiteral("/auth/email/confirm/"), Access::Public, [&context](ApiCall& call) {
        const QString email = normalizedEmail(call.text(QStringLiteral("email"), 254));
        const QString code = call.text(QStringLiteral("code"), 16).trimmed();
        checkCode(context, Purpose::SignIn, email, code);
        const std::optional<Account> account = context.store.accountByEmail(email);
        if (!account) {
            context.codes.consume(Purpose::SignIn, email);
            return jsonResponse(200, JsonObject{{QStringLiteral("registration_required"), true},
                                                {QStringLiteral("registration_session"),
                                                 context.codes.openRegistration(email, context.now())}});
        }
        if (account->deletedAt != 0) {
            const bool restorable = account->restoreUntil > context.now();
            throw ApiError{403, QStringLiteral("account_restore_required"),
                           JsonObject{{QStringLiteral("restore_available"), restorable},
                                      {QStringLiteral("restore_until"), isoUtc(account->restoreUntil)}}};
        }
        if (std::optional<JsonObject> demand = passwordAndMfaDemand(context, *account, call)) {
            return jsonResponse(200, *demand);
        }
        context.codes.consume(Purpose::SignIn, email);
        return jsonResponse(200, context.signIn(*account, call));
    });

    router.add("POST", QStringLiteral("/auth/email/complete-registration/"), Access::Public, [&context](ApiCall& call) {
        const QString email = normalizedEmail(call.text(QStringLiteral("email"), 254));
        const QString session = call.text(QStringLiteral("registration_session"), 128);
        if (context.codes.registrationEmail(session, context.now()) != email) {
            throw ApiError{400, QStringLiteral("invalid_registration_session")};
        }
        if (context.store.accountByEmail(email)) {
            throw ApiError{409, QStringLiteral("email_taken")};
        }
        const QString name = call.text(QStringLiteral("name"), 80).trimmed();
        const QString username = call.text(QStringLiteral("username"), 64).trimmed();
        static const QRegularExpression usernamePattern(
            QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_.]{3,32}")));
        if (!usernamePattern.match(username).hasMatch() || context.store.usernameTaken(username)) {
            throw ApiError{400, QStringLiteral("invalid_username")};
        }
        const QDate birthDate = validBirthDate(call.text(QStringLiteral("birth_date"), 10), context.now());
        const QString password = call.text(QStringLiteral("password"), 256, false);
        if (!password.isEmpty()) {
            if (password.size() < kMinPasswordLength) {
                throw ApiError{400, QStringLiteral("weak_password")};
            }
            if (call.text(QStringLiteral("password_confirm"), 256, false) != password) {
                throw ApiError{400, QStringLiteral("password_mismatch")};
            }
        }
        if (!call.flag(QStringLiteral("accept_terms")) || !call.flag(QStringLiteral("accept_documents"))
            || !call.flag(QStringLiteral("accept_personal_data"))) {
            throw ApiError{400, QStringLiteral("legal_acceptance_required")};
        }
        const JsonObject versions = call.object(QStringLiteral("legal_document_versions"));
        Account account;
        for (const QString& slug : registrationLegalSlugs()) {
            const std::optional<JsonObject> document = context.store.legalDocument(slug);
            const QString current = document ? (*document)[u"version"].toString() : QString();
            if (versions[slug].toString() != current || current.isEmpty()) {
                throw ApiError{409, QStringLiteral("legal_document_version_mismatch"),
                               JsonObject{{QStringLiteral("slug"), slug}, {QStringLiteral("version"), current}}};
            }
            account.acceptedVersions.insert(slug, current);
        }
        account.id = randomUuid();
        account.email = email;
        account.username = username;
        account.name = name;
        account.birthDate = birthDate.toString(Qt::ISODate);
        account.passwordHash = password.isEmpty() ? QString() : hashPassword(password);
        account.createdAt = context.now();
        context.store.putAccount(account);
        context.codes.closeRegistration(session);
        context.log.note(QStringLiteral("registered: %1 (@%2)").arg(email, username));
        return jsonResponse(201, context.signIn(account, call));
    });

    // Fire-and-forget on the client: only the stage name is checked.
    router.add("POST", QStringLiteral("/auth/flow-stage/"), Access::Public, [&context](ApiCall& call) {
        const QString stage = call.text(QStringLiteral("stage"), 64);
        if (!kStages.contains(stage)) {
            throw ApiError{400, QStringLiteral("invalid_stage")};
        }
        context.log.request(QStringLiteral("sign-in stage: ") + stage);
        return jsonResponse(200, JsonObject{{QStringLiteral("recorded"), true}});
    });
}

} // namespace vesk::sandbox
