// Restoring a deleted account and resetting a forgotten password.
#include "tools/sandbox/api_router.h"
#include "tools/sandbox/auth_steps.h"
#include "tools/sandbox/endpoints.h"
#include "tools/sandbox/sandbox_context.h"

namespace vesk::sandbox {
namespace {

using Purpose = SandboxCodes::Purpose;

QString newPassword(const ApiCall& call, const QString& field, const QString& confirmField)
{
    const QString password = call.text(field, 256, false);
    if (password.isEmpty()) {
        return {};
    }
    if (password.size() < kMinPasswordLength) {
        throw ApiError{400, QStringLiteral("weak_password")};
    }
    if (call.text(confirmField, 256, false) != password) {
        throw ApiError{400, QStringLiteral("password_mismatch")};
    }
    return password;
}

// Only the two-factor step: the password is what this request sets or proves.
std::optional<JsonObject> mfaDemand(SandboxContext& context, Account account, const ApiCall& call)
{
    account.passwordHash.clear();
    return accountStepDemand(context, account, call);
}

} // namespace

void addRecoveryEndpoints(ApiRouter& router, SandboxContext& context)
{
    // The answer never tells whether the address has an account.
    router.add("POST", QStringLiteral("/auth/account/restore/send-code/"), Access::Public, [&context](ApiCall& call) {
        const QString email = normalizedEmail(call.text(QStringLiteral("email"), 254));
        const std::optional<Account> account = context.store.accountByEmail(email);
        if (account && account->deletedAt != 0 && account->restoreUntil > context.now()) {
            sendCode(context, Purpose::Restore, email, QStringLiteral("account-restore"));
        }
        return jsonResponse(200, JsonObject{{QStringLiteral("detail"), QStringLiteral("code_sent_if_available")}});
    });

    router.add("POST", QStringLiteral("/auth/account/restore/confirm/"), Access::Public, [&context](ApiCall& call) {
        const QString email = normalizedEmail(call.text(QStringLiteral("email"), 254));
        checkCode(context, Purpose::Restore, email, call.text(QStringLiteral("email_code"), 16).trimmed());
        std::optional<Account> account = context.store.accountByEmail(email);
        if (!account || account->deletedAt == 0) {
            throw ApiError{400, QStringLiteral("invalid_restore_request")};
        }
        if (account->restoreUntil <= context.now()) {
            throw ApiError{410, QStringLiteral("restore_period_expired")};
        }
        const QString current = call.text(QStringLiteral("current_password"), 256, false);
        const QString replacement =
            newPassword(call, QStringLiteral("new_password"), QStringLiteral("new_password_confirm"));
        if (current.isEmpty() && replacement.isEmpty()) {
            throw ApiError{400, QStringLiteral("password_or_new_password_required")};
        }
        if (!current.isEmpty() && replacement.isEmpty()
            && (account->passwordHash.isEmpty() || !checkPassword(current, account->passwordHash))) {
            throw ApiError{400, QStringLiteral("invalid_credentials")};
        }
        if (std::optional<JsonObject> demand = mfaDemand(context, *account, call)) {
            return jsonResponse(200, *demand);
        }
        context.codes.consume(Purpose::Restore, email);
        if (!replacement.isEmpty()) {
            account->passwordHash = hashPassword(replacement);
        }
        account->deletedAt = 0;
        account->restoreUntil = 0;
        context.store.putAccount(*account);
        context.log.note(QStringLiteral("restored: ") + email);
        return jsonResponse(200, context.signIn(*account, call));
    });

    router.add("POST", QStringLiteral("/auth/password-reset/send-code/"), Access::Public, [&context](ApiCall& call) {
        const QString email = normalizedEmail(call.text(QStringLiteral("email"), 254));
        if (const std::optional<Account> account = context.store.accountByEmail(email); account && account->deletedAt == 0) {
            sendCode(context, Purpose::PasswordReset, email, QStringLiteral("password-reset"));
        }
        return jsonResponse(200, JsonObject{{QStringLiteral("detail"), QStringLiteral("code_sent_if_found")}});
    });

    router.add("POST", QStringLiteral("/auth/password-reset/confirm/"), Access::Public, [&context](ApiCall& call) {
        const QString email = normalizedEmail(call.text(QStringLiteral("email"), 254));
        checkCode(context, Purpose::PasswordReset, email, call.text(QStringLiteral("code"), 16).trimmed());
        std::optional<Account> account = context.store.accountByEmail(email);
        if (!account || account->deletedAt != 0) {
            throw ApiError{400, QStringLiteral("invalid_code")};
        }
        const QString password = newPassword(call, QStringLiteral("password"), QStringLiteral("password_confirm"));
        if (password.isEmpty()) {
            throw ApiError{400, QStringLiteral("password_required")};
        }
        if (std::optional<JsonObject> demand = mfaDemand(context, *account, call)) {
            return jsonResponse(200, *demand);
        }
        context.codes.consume(Purpose::PasswordReset, email);
        account->passwordHash = hashPassword(password);
        context.store.putAccount(*account);
        // A new password ends every other session.
        context.store.endSessionsOf(account->id);
        context.log.note(QStringLiteral("password reset: ") + email);
        return jsonResponse(200, context.signIn(*account, call));
    });
}

} // namespace vesk::sandbox
