#pragma once

#include "core/json/json_value.h"
#include "tools/sandbox/sandbox_codes.h"
#include "tools/sandbox/sandbox_crypto.h"
#include "tools/sandbox/sandbox_hosts.h"
#include "tools/sandbox/sandbox_log.h"
#include "tools/sandbox/sandbox_store.h"

#include <functional>

namespace vesk::sandbox {

struct ApiCall;

// Switches and fixed values of one sandbox run.
struct SandboxSettings {
    // Serve the route manifest and the backend binding with a broken signature.
    bool tamperSignedEnvelopes = false;
    qint64 sessionLifetimeSeconds = 30LL * 24 * 3600;
    // The desktop release the sandbox publishes and binds to.
    QString appVersion;
    qint64 publishedBuild = 161;
    QString releaseId = QStringLiteral("sandbox-r1");
    QString backendVersion = QStringLiteral("sandbox-1");
};

// What every endpoint area works with.
struct SandboxContext {
    SandboxStore& store;
    SandboxCodes& codes;
    const SandboxHosts& hosts;
    const SigningKey& key;
    SandboxLog& log;
    const SandboxSettings& settings;
    std::function<qint64()> now;

    // The account as /profile/ and sign-in answers show it.
    [[nodiscard]] JsonObject profileJson(const Account& account) const;
    // A new session and the sign-in answer that carries it.
    [[nodiscard]] JsonObject signIn(const Account& account, const ApiCall& call);
    // The legal documents whose current edition the account has not accepted
    // (only those registration requires).
    [[nodiscard]] QList<JsonObject> outstandingLegal(const Account& account) const;
};

// Trimmed and lower-cased; throws ApiError "invalid_email" when it is no address.
[[nodiscard]] QString normalizedEmail(const QString& email);

} // namespace vesk::sandbox
