#pragma once

#include "core/api/tolvane_api.h"
#include "core/json/json_parser.h"
#include "core/state/auth/app_state_auth.h"
#include "core/util/async/async_runtime.h"
#include "core/util/async/blocking_wait.h"
#include "core/util/async/manual_frame_clock.h"
#include "tests/support/core/fake_state_host.h"
#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"

#include <gtest/gtest.h>

#include <memory>

namespace vesk::test {

// The sign-in part against the fake service on api.vesk.test, over a host
// kept in memory.
class AuthServiceTest : public ::testing::Test {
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
        auth = std::make_unique<AppStateAuth>(*host, &frames, runtime);
    }

    void TearDown() override
    {
        auth.reset();
        host.reset();
        if (api) {
            api->close();
        }
    }

    // The JSON body of the index-th request to `path` ("/api/..." on the wire).
    [[nodiscard]] JsonObject bodyOf(const QString& path, int index = 0) const
    {
        const QList<RecordedRequest> requests = service.requestsTo(QStringLiteral("/api") + path);
        if (index >= requests.size()) {
            ADD_FAILURE() << "no request " << index << " to " << path.toStdString();
            return {};
        }
        return parseJson(requests[index].body).toObject();
    }
    [[nodiscard]] int requestCount(const QString& path) const
    {
        return int(service.requestsTo(QStringLiteral("/api") + path).size());
    }

    FakeService service;
    std::shared_ptr<TolvaneApi> api;
    ManualFrameClock frames;
    AsyncRuntime runtime;
    std::unique_ptr<FakeStateHost> host;
    std::unique_ptr<AppStateAuth> auth;
};

} // namespace vesk::test
