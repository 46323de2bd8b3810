#pragma once

#include "core/api/tolvane_api.h"
#include "core/json/json_parser.h"
#include "core/state/security/app_state_security.h"
#include "core/util/async/async_runtime.h"
#include "core/util/async/blocking_wait.h"
#include "tests/support/core/fake_state_host.h"
#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"

#include <gtest/gtest.h>

#include <memory>

namespace vesk::test {

// The security part against the fake service on api.vesk.test.
class SecurityServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VESK_REQUIRE_ISOLATED_NETWORK();
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        TolvaneApiOptions options;
        options.baseUrl = QStringLiteral("https://api.vesk.test/api");
        options.requestTimeoutMicros = 10'000'000;
        api = TolvaneApi::create(options);
        host = std::make_unique<FakeStateHost>(api);
        host->sessionToken = QStringLiteral("token-a");
        host->setUserId(QStringLiteral("42"));
        security = std::make_unique<AppStateSecurity>(*host, runtime);
        runtime.setSpawnErrorHook([this](std::exception_ptr) { ++spawnErrors; });
    }

    void TearDown() override
    {
        security.reset();
        host.reset();
        if (api) {
            api->close();
        }
        EXPECT_EQ(spawnErrors, 0);
    }

    [[nodiscard]] QList<RecordedRequest> requestsTo(const QString& method, const QString& path) const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest& request : service.requestsTo(QStringLiteral("/api") + path)) {
            if (request.method == method.toLatin1()) {
                found.append(request);
            }
        }
        return found;
    }
    [[nodiscard]] static JsonObject bodyOf(const RecordedRequest& request) { return parseJson(request.body).toObject(); }

    FakeService service;
    std::shared_ptr<TolvaneApi> api;
    AsyncRuntime runtime;
    int spawnErrors = 0;
    std::unique_ptr<FakeStateHost> host;
    std::unique_ptr<AppStateSecurity> security;
};

} // namespace vesk::test
