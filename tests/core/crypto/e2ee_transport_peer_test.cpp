// The encryption service's transport against the fake service: every request
// is bound to the caller's account, before it is sent and after it answered.
#include "core/api/tolvane_api.h"
#include "core/crypto/tolvane_chat_e2ee_v4_transport.h"
#include "core/json/json_parser.h"
#include "tests/core/crypto/e2ee_test_support.h"
#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"
#include "tests/support/task_probe.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using test::FakeService;
using test::ScriptedResponse;
using test::TaskProbe;

const QString kDevicesMe = QStringLiteral("/messages/e2ee/v4/devices/me/");

class E2eeTransportPeerTest : public ::testing::Test, protected test::E2eeServiceFixture {
protected:
    void SetUp() override
    {
        if (!test::networkIsolated()) {
            GTEST_SKIP() << test::isolationSkipReason();
        }
        ASSERT_TRUE(fake.start()) << fake.errorString().toStdString();
        api->setToken(QStringLiteral("token-of-user-7"));
    }

    FakeService fake;
    ChatE2EEV4Boundary boundary = account.boundary(7, QStringLiteral("session-a"));
};

TEST_F(E2eeTransportPeerTest, RequestsOfTheCurrentAccountGoThroughWithTheirBody)
{
    fake.on("GET", QStringLiteral("/api") + kDevicesMe, ScriptedResponse::json(200, R"({"devices":[]})"));
    fake.on("POST", QStringLiteral("/api") + kDevicesMe, ScriptedResponse::json(201, R"({"device_id":"d1"})"));
    TaskProbe<JsonObject> get(service->transport().getJson(kDevicesMe, boundary));
    ASSERT_TRUE(get.wait());
    ASSERT_FALSE(get.failed()) << get.errorText().toStdString();
    EXPECT_TRUE(get.value().value(u"devices").isArray());
    TaskProbe<JsonObject> post(
        service->transport().postJson(kDevicesMe, JsonObject{{QStringLiteral("device_id"), QStringLiteral("d1")}}, boundary));
    ASSERT_TRUE(post.wait());
    ASSERT_FALSE(post.failed()) << post.errorText().toStdString();
    EXPECT_EQ(post.value().value(u"device_id").toString(), QStringLiteral("d1"));
    ASSERT_EQ(fake.requests().size(), 2);
    EXPECT_EQ(parseJson(fake.requests()[1].body).toObject().value(u"device_id").toString(), QStringLiteral("d1"));
}

TEST_F(E2eeTransportPeerTest, ASwitchWhileTheServiceHoldsAStatusGetGivesStaleAuthContext)
{
    fake.on("GET", QStringLiteral("/api") + kDevicesMe,
            ScriptedResponse::held(ScriptedResponse::json(200, R"({"devices":[]})")));
    TaskProbe<JsonObject> get(service->transport().getJson(kDevicesMe, boundary));
    ASSERT_TRUE(fake.waitForHeld(1));
    account.signOut();
    fake.releaseHeld();
    ASSERT_TRUE(get.wait());
    EXPECT_TRUE(get.errorText().contains(QStringLiteral("stale_auth_context"))) << get.errorText().toStdString();
}

TEST_F(E2eeTransportPeerTest, APostBegunAfterTheSwitchNeverReachesTheService)
{
    fake.setFallback(ScriptedResponse::json(200, R"({})"));
    account.signOut();
    for (const QString& path : {kDevicesMe, QStringLiteral("/messages/e2ee/v4/devices/d1/revoke/"),
                                QStringLiteral("/messages/e2ee/v4/recovery/reset/")}) {
        TaskProbe<JsonObject> post(service->transport().postJson(path, JsonObject{{QStringLiteral("x"), 1}}, boundary));
        ASSERT_TRUE(post.wait());
        EXPECT_TRUE(post.errorText().contains(QStringLiteral("stale_auth_context"))) << post.errorText().toStdString();
    }
    // A request of the account now current still goes out, after the refused ones.
    const ChatE2EEV4Boundary next = test::AccountSwitch().boundary(8, QStringLiteral("session-b"));
    TaskProbe<JsonObject> get(service->transport().getJson(kDevicesMe, next));
    ASSERT_TRUE(get.wait());
    EXPECT_FALSE(get.failed()) << get.errorText().toStdString();
    ASSERT_EQ(fake.requests().size(), 1);
    EXPECT_EQ(fake.requests()[0].method, QByteArray("GET"));
}

} // namespace
} // namespace vesk
