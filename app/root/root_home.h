#pragma once

#include <QString>
#include <QUrl>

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

// What a home's buttons do.
enum class RootHomeAction {
    None,
    RetryStart,         // the whole start sequence again
    RetrySecureSession, // AppState::recoverSecureSessionAfterUnlock
    RetryProfile,       // AppState::refreshRemote
    SignOut,            // AppState::logout
};

// What a home shows: its page, the page's message and its two actions.
struct RootHomeView {
    QUrl page = {};
    QString message = {}; // empty: the page has no message input
    RootHomeAction retry = RootHomeAction::None;
    RootHomeAction signOut = RootHomeAction::None;
    bool takesState = false; // the page is given the AppState
};

// The home's view; the shell's home shows `themeGateUrl` (the theme choice
// gate around the shell).
[[nodiscard]] RootHomeView rootHomeView(RootHome home, const QUrl& themeGateUrl);
[[nodiscard]] QUrl defaultThemeGateUrl();

} // namespace vesk
