#pragma once

#include "core/json/json_value.h"
#include "core/state/auth/facet_lifetime.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace vesk {

class AuthStageReporter;
class StateHost;

// Turns a sign-in answer into the session the state runs on: signs out a
// different account first, stores the session through the persistence
// chain, sets it on the state and the API client, resets the per-account
// parts and waits for the remote refresh.
class AuthSessionStarter {
public:
    AuthSessionStarter(StateHost& host, AuthStageReporter& stages);
    AuthSessionStarter(const AuthSessionStarter&) = delete;
    AuthSessionStarter& operator=(const AuthSessionStarter&) = delete;

    // True when the state now holds the answer's token; `successText` is then
    // the status line.
    [[nodiscard]] QCoro::Task<bool> completeEmailAuth(JsonObject answer, QString successText);
    // Of two sign-ins started back to back only the later takes effect; one
    // whose session cannot be stored is not used.
    [[nodiscard]] QCoro::Task<void> signInWithToken(QString token, std::optional<QString> refreshToken,
                                                    QString authScheme, std::optional<QString> sessionId);

private:
    StateHost& m_host;
    AuthStageReporter& m_stages;
    FacetLifetime m_lifetime;
};

} // namespace vesk
