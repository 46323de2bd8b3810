#pragma once

#include "tests/core/state/state_harness.h"
#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"

#include <gtest/gtest.h>

namespace vesk::test {

// A state whose API client talks to the fake service on api.vesk.test.
class NetworkStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VESK_REQUIRE_ISOLATED_NETWORK();
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        service.setFallback(ScriptedResponse::json(200, "{}"));
    }

    void TearDown() override { service.releaseHeld(); }

    void answerProfile(const QByteArray& body = R"({"id":"42","username":"ivan"})")
    {
        service.on("GET", QStringLiteral("/api/profile/"), ScriptedResponse::json(200, body));
    }

    [[nodiscard]] QList<RecordedRequest> logoutRequests() const
    {
        return service.requestsTo(QStringLiteral("/api/auth/logout/"));
    }

    FakeService service;
};

} // namespace vesk::test
