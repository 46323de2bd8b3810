// Sessions: sign-out, the profile, and what the remote refresh of a signed-in
// account reads (wallet, security snapshot, saved vesks).
#include "tools/sandbox/sandbox_store.h"
#include "tools/sandbox/api_router.h"
#include "tools/sandbox/endpoints.h"
#include "tools/sandbox/sandbox_context.h"

#include <QDateTime>

namespace vesk::sandbox {
namespace {

constexpr int kMaxSavedPage = 100;


} // namespace

void addSessionEndpoints(ApiRouter& router, SandboxContext& context)
{
    // Sign-out always succeeds for the client; a known token ends its session.
    router.add("POST", QStringLiteral("/auth/logout/"), Access::Public, [&context](ApiCall& call) {
        const QString device = call.text(QStringLiteral("device_id"), 128, false);
        if (call.account) {
            context.store.endSession(call.token);
            context.log.note(QStringLiteral("signed out: %1 (device %2)").arg(call.account->email, device));
        } else {
            context.log.note(QStringLiteral("sign-out with an unknown or ended session"));
        }
        return jsonResponse(200, JsonObject{{QStringLiteral("detail"), QStringLiteral("logged_out")}});
    });

    router.add("GET", QStringLiteral("/profile/"), Access::Account, [&context](ApiCall& call) {
        return jsonResponse(200, JsonObject{{QStringLiteral("user"), context.profileJson(call.signedIn())}});
    });

    router.add("GET", QStringLiteral("/wallet/"), Access::Content, [](ApiCall&) {
        return jsonResponse(200, JsonObject{{QStringLiteral("wallet"),
                                             JsonObject{{QStringLiteral("available_to_spend"), qint64(250)},
                                                        {QStringLiteral("available_to_withdraw"), qint64(0)},
                                                        {QStringLiteral("on_hold"), qint64(0)},
                                                        {QStringLiteral("ad_balance"), qint64(0)}}}});
    });

    router.add("GET", QStringLiteral("/auth/security/"), Access::Content, [&context](ApiCall& call) {
        const Account& account = call.signedIn();
        JsonArray sessions;
        for (const Session& s : context.store.sessionsOf(account.id)) {
            sessions.append(JsonObject{{QStringLiteral("id"), s.id},
                                       {QStringLiteral("device_label"), s.deviceLabel},
                                       {QStringLiteral("platform"), s.platform},
                                       {QStringLiteral("last_seen_at"), isoUtc(s.createdAt)},
                                       {QStringLiteral("is_current"), s.id == call.session->id},
                                       {QStringLiteral("is_active"), s.expiresAt > context.now()}});
        }
        return jsonResponse(200, JsonObject{{QStringLiteral("password_enabled"), !account.passwordHash.isEmpty()},
                                            {QStringLiteral("mfa_enabled"), !account.mfaSecret.isEmpty()},
                                            {QStringLiteral("mfa_available"), true},
                                            {QStringLiteral("mfa_backup_codes_remaining"), qint64(0)},
                                            {QStringLiteral("recovery_email"), QString()},
                                            {QStringLiteral("recovery_email_verified"), false},
                                            {QStringLiteral("sessions"), sessions}});
    });

    router.add("GET", QStringLiteral("/social/vesks/saved/"), Access::Content, [&context](ApiCall& call) {
        bool limitOk = false;
        bool offsetOk = false;
        const int limit = call.query.queryItemValue(QStringLiteral("limit")).toInt(&limitOk);
        const int offset = call.query.queryItemValue(QStringLiteral("offset")).toInt(&offsetOk);
        if (!limitOk || !offsetOk || limit < 1 || limit > kMaxSavedPage || offset < 0) {
            throw ApiError{400, QStringLiteral("invalid_page")};
        }
        const QStringList saved = call.signedIn().savedVesks;
        JsonArray ids;
        for (const QString& id : saved.mid(offset, limit)) {
            ids.append(id);
        }
        return jsonResponse(200, JsonObject{{QStringLiteral("saved_vesk_ids"), ids},
                                            {QStringLiteral("results"), JsonArray{}},
                                            {QStringLiteral("has_more"), offset + limit < saved.size()}});
    });

    router.add("POST", QStringLiteral("/social/vesks/saved/sync/"), Access::Content, [&context](ApiCall& call) {
        Account account = call.signedIn();
        for (const JsonValue& value : call.list(QStringLiteral("vesk_ids"), kMaxSavedPage)) {
            const QString id = value.toString().trimmed();
            if (id.isEmpty() || id.size() > 64) {
                throw ApiError{400, QStringLiteral("invalid_vesk_ids")};
            }
            if (!account.savedVesks.contains(id)) {
                account.savedVesks.append(id);
            }
        }
        context.store.putAccount(account);
        return jsonResponse(200, JsonObject{{QStringLiteral("saved"), qint64(account.savedVesks.size())}});
    });
}

} // namespace vesk::sandbox
