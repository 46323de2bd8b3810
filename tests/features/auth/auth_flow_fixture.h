#pragma once

#include "core/json/json_parser.h"
#include "core/json/json_value.h"
#include "core/state/app_state.h"
#include "features/auth/email_auth_screen_state.h"
#include "shared/testing/fake_ui_host.h"
#include "tests/core/state/state_harness.h"
#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <memory>

namespace vesk::test {

inline const QString kSendCode = QStringLiteral("/api/auth/email/send-code/");
inline const QString kConfirm = QStringLiteral("/api/auth/email/confirm/");
inline const QString kComplete = QStringLiteral("/api/auth/email/complete-registration/");
inline const QString kDocuments = QStringLiteral("/api/legal/documents/");
inline const QString kRestoreCode = QStringLiteral("/api/auth/account/restore/send-code/");
inline const QString kRestore = QStringLiteral("/api/auth/account/restore/confirm/");
inline const QString kResetCode = QStringLiteral("/api/auth/password-reset/send-code/");
inline const QString kReset = QStringLiteral("/api/auth/password-reset/confirm/");

// The seven required documents, published with a version, as the service lists them.
[[nodiscard]] QByteArray requiredDocumentsJson(const QByteArray& extra = {}, const QString& without = {});

// The real AppState against the fake service on api.vesk.test, a sign-in
// screen state over it on the first route of a fake navigator, its
// cool-downs on the state's fake timers.
class AuthFlowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VESK_REQUIRE_ISOLATED_NETWORK();
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        RouteRequest home;
        home.name = QStringLiteral("home");
        homeRoute = host.push(home);
    }

    std::unique_ptr<EmailAuthScreenState> makeScreen(RouteId route = 0);
    // The screen's e-mail typed and the terms box ticked.
    void atEmail(EmailAuthScreenState& screen, const QString& email);
    // The code step for `email` (one POST to send-code).
    void atCode(EmailAuthScreenState& screen, const QString& email);
    void confirmAnswering(EmailAuthScreenState& screen, int status, const QByteArray& answer,
                          void (EmailAuthScreenState::*action)());
    [[nodiscard]] bool settled(const EmailAuthScreenState& screen) const
    {
        return waitUntil([&] { return !screen.busy(); });
    }
    // The state's fake clock moved a second at a time, each tick firing.
    void seconds(int count)
    {
        for (int second = 0; second < count; ++second) {
            state.advance(1'000'000);
        }
    }
    // Requests to `path` ("/api/..."), also through a bound backend route.
    [[nodiscard]] int count(const QString& path) const
    {
        int sent = 0;
        for (const RecordedRequest& request : service.requests()) {
            sent += request.path == path || request.path.endsWith(u'/' + path.mid(4)) ? 1 : 0;
        }
        return sent;
    }
    [[nodiscard]] JsonObject bodyOf(const QString& path, int index = 0) const
    {
        return parseJson(service.requestsTo(path).value(index).body).toObject();
    }

    FakeService service{FakeService::Options{.host = QStringLiteral("api.vesk.test")}};
    StateHarness state;
    FakeUiHost host;
    RouteId homeRoute = 0;
};

} // namespace vesk::test
