#pragma once

#include "core/util/instant.h"

#include <QString>

#include <optional>

namespace vesk {

// The session of the signed-in account as the state holds it.
struct AppSessionFields {
    std::optional<QString> token;
    QString authScheme = QStringLiteral("Token");
    std::optional<QString> sessionId;
    // Bumped by logout and sign-in; a load that sees it move stops applying.
    qint64 sessionGeneration = 0;
    // The last secure-session read failed.
    bool secureStorageUnavailable = false;
    // A load already finished the logout that a damaged preferences file
    // may have lost (once per process).
    bool damagedPreferencesLogoutDone = false;
};

// Start-up, first profile and refresh progress.
struct AppRemoteStatus {
    bool loading = true;
    bool initialProfilePending = false;
    bool legalAccessDenied = false;
    bool refreshingRemote = false;
    bool remoteSynced = false;
    bool homeFeedLoading = false;
    qint64 homeFeedRevision = 0;
    bool updateRequired = false;
    bool backendBindingBlocked = false;
};

// The device passcode as start-up and logout see it.
struct AppPasscodeStatus {
    bool enabled = false;
    bool storageUnavailable = false;
    bool locked = false;
    qint64 failures = 0;
    // "Не помню код" could not delete the stored passcode: it counts as gone
    // for this run and its deletion is tried again before anything locks.
    bool forgottenDeletionPending = false;
};

// What a sign-in or restore flow keeps between its steps.
struct AppSignInFlow {
    std::optional<QString> registrationSession;
    std::optional<QString> registrationEmail;
    std::optional<Instant> accountRestoreUntil;
};

// The session values a sign-in persists.
struct SignInSession {
    QString token{};
    QString refreshToken{};
    QString sessionId{};
    QString authScheme{};
    // The session generation when the sign-in started.
    qint64 generation = 0;
};

} // namespace vesk
