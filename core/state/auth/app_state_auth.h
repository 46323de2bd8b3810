#pragma once

#include "core/json/json_value.h"
#include "core/state/auth/account_recovery.h"
#include "core/state/auth/auth_display_stage.h"
#include "core/state/auth/auth_session_starter.h"
#include "core/state/auth/auth_stage_reporter.h"
#include "core/state/auth/email_auth_outcome.h"
#include "core/state/auth/facet_lifetime.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <set>

namespace vesk {

class AsyncRuntime;
class StateHost;
class FrameClock;
class TolvaneApiException;

// The sign-in part of AppState: e-mail code, confirmation with password or
// two-factor code, a new account's profile, legal re-acceptance, the
// display-stage reports, and the recovery flows. Status lines go to the
// state's auth message; nothing is thrown to a screen.
class AppStateAuth {
public:
    // `frames` may be null: see AuthStageReporter.
    AppStateAuth(StateHost& host, FrameClock* frames, AsyncRuntime& runtime);
    AppStateAuth(const AppStateAuth&) = delete;
    AppStateAuth& operator=(const AppStateAuth&) = delete;

    // The seven legal documents a registration accepts, by slug.
    [[nodiscard]] static const QStringList& legalDocumentSlugs();
    // The local calendar date as the service reads it: "2001-02-03".
    [[nodiscard]] static QString birthDateText(const QDate& date);

    [[nodiscard]] bool legalDocumentsOutdated() const noexcept { return m_legalDocumentsOutdated; }
    [[nodiscard]] const std::set<AuthDisplayStage>& reportedAuthStages() const noexcept
    {
        return m_stages.reportedAuthStages();
    }

    [[nodiscard]] QCoro::Task<bool> requestEmailCode(QString email);
    [[nodiscard]] QCoro::Task<EmailAuthOutcome> confirmEmailCode(QString code, QString email,
                                                                 std::optional<QString> password = {},
                                                                 std::optional<QString> mfaCode = {});
    // `documentVersions`: slug → the version the screen showed.
    [[nodiscard]] QCoro::Task<bool> completeEmailProfile(QDate birthDate, QString email, JsonObject documentVersions,
                                                         bool acceptTerms, QString name, QString password,
                                                         bool acceptPersonalData, QString username);
    [[nodiscard]] QCoro::Task<bool> completeEmailAuth(JsonObject answer, QString successText)
    {
        return m_sessions.completeEmailAuth(std::move(answer), std::move(successText));
    }
    [[nodiscard]] QCoro::Task<void> signInWithToken(QString token, std::optional<QString> refreshToken,
                                                    QString authScheme, std::optional<QString> sessionId)
    {
        return m_sessions.signInWithToken(std::move(token), std::move(refreshToken), std::move(authScheme),
                                          std::move(sessionId));
    }
    void recordAuthDisplayStage(AuthDisplayStage stage, std::function<bool()> stillShown)
    {
        m_stages.recordAuthDisplayStage(stage, std::move(stillShown));
    }
    [[nodiscard]] QCoro::Task<void> refreshAfterLegalAcceptance();

    [[nodiscard]] AccountRecovery& recovery() noexcept { return m_recovery; }

private:
    [[nodiscard]] EmailAuthOutcome restoreRequired(const TolvaneApiException& error, const QString& failureText);

    StateHost& m_host;
    AuthStageReporter m_stages;
    AuthSessionStarter m_sessions;
    AccountRecovery m_recovery;
    bool m_legalDocumentsOutdated = false;
    FacetLifetime m_lifetime;
};

} // namespace vesk
