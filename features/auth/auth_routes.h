#pragma once

#include "features/auth/auth_input_rules.h"
#include "shared/navigation/route_request.h"

#include <QDate>
#include <QString>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <optional>

namespace vesk {

class UiHost;

// What the recovery route closes with when the user goes back to sign-in.
struct RecoveryResult {
    QString email;
    bool registration = false;
    QString password;

    [[nodiscard]] QVariant toVariant() const;
    // None for anything that is not such a result (a route left by back).
    [[nodiscard]] static std::optional<RecoveryResult> fromVariant(const QVariant& value);
};

[[nodiscard]] QUrl emailAuthScreenUrl();
[[nodiscard]] QUrl passwordRecoveryScreenUrl();

// The sign-in screen with default parameters as a full-screen dialog; waits
// for nothing.
void showAuthSheet(UiHost& host);
// The sign-in screen as a plain page in place of the current route.
void replaceWithEmailAuth(UiHost& host, const RecoveryResult& start);
// The recovery screen as a full-screen dialog, and its result once closed.
[[nodiscard]] QCoro::Task<std::optional<RecoveryResult>> showPasswordRecovery(UiHost& host, QString initialEmail);
// The birth-date picker dialog; none when cancelled.
[[nodiscard]] QCoro::Task<std::optional<QDate>> pickBirthDate(UiHost& host, auth_rules::BirthDateRange range);

} // namespace vesk
