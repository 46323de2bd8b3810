#pragma once

#include <QString>

namespace vesk {

// What the main navigator's first route shows, chosen anew on every change
// notification of the state.
enum class RootHome { Splash, ConnectionFailure, EmailAuth, SessionRetry, LegalReconsent, Shell, ProfileRetry };

// The state's fields the choice reads.
struct RootHomeInputs {
    bool loading = false;
    bool hasToken = false; // present and not empty
    bool backendBindingBlocked = false;
    bool secureStorageUnavailable = false;
    bool legalAccessBlocked = false;
    bool awaitingInitialProfile = false;
    bool refreshingRemote = false;
};

// First matching row wins.
[[nodiscard]] RootHome chooseRootHome(const RootHomeInputs& inputs);

// The name QML switches on ("splash", "connection-failure", ...).
[[nodiscard]] QString rootHomeName(RootHome home);

} // namespace vesk
