#include "core/state/feeds/api_scoped_image_lease.h"
#include "core/state/feeds/scoped_media_access_denied.h"
#include "tests/support/core/fake_state_host.h"
#include "tests/support/task_probe.h"
#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

const QString kTag = QStringLiteral("\"vesk-image-") + QString(64, u'a') + u'"';
const QString kPath = QStringLiteral(
    "/api/content-media/posts/0f8fad5b-d9cb-469f-a165-70867728950e/media/7c9e6679-7425-40de-944b-e07fc1f90ae7/image/");

class ApiScopedImageLeaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!networkIsolated()) {
            GTEST_SKIP() << isolationSkipReason();
        }
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        host.signIn(QStringLiteral("token-a"), makeUser(QStringLiteral("7"), QStringLiteral("me")));
    }

    [[nodiscard]] std::shared_ptr<ScopedImageLease> lease(qint64 maxBytes = 1024)
    {
        ApiScopedImageLeaseFactory factory(host.api(), maxBytes);
        return factory.openLease([this] { return current; });
    }

    static QUrl uri() { return QUrl(QStringLiteral("https://api.vesk.test") + kPath); }

    FakeService service;
    FakeStateHost host;
    bool current = true;
};

TEST_F(ApiScopedImageLeaseTest, AFullAnswerGivesTheBytesAndTheServicesValidator)
{
    ScriptedResponse image = ScriptedResponse::text(200, "PNGDATA", "image/png");
    image.headers.set("ETag", "\"v1\"");
    service.on("GET", kPath, image);
    TaskProbe<ScopedImageRepresentation> answer(lease()->imageRepresentation(uri(), [] { return true; }, QString()));
    ASSERT_TRUE(answer.wait());
    ASSERT_FALSE(answer.failed()) << answer.errorText().toStdString();
    EXPECT_EQ(answer.value().bytes, std::optional<QByteArray>(QByteArrayLiteral("PNGDATA")));
    EXPECT_EQ(answer.value().validator, std::optional<QString>(QStringLiteral("\"v1\"")));
    ASSERT_EQ(service.requests().size(), 1);
    EXPECT_EQ(service.requests()[0].header("authorization"), QByteArray("Token token-a"));
    EXPECT_TRUE(service.requests()[0].header("if-none-match").isEmpty());
}

TEST_F(ApiScopedImageLeaseTest, AConditionalRequestAnsweredNotModifiedGivesNoBytes)
{
    service.on("GET", kPath, ScriptedResponse::text(304, ""));
    TaskProbe<ScopedImageRepresentation> answer(lease()->imageRepresentation(uri(), [] { return true; }, kTag));
    ASSERT_TRUE(answer.wait());
    ASSERT_FALSE(answer.failed()) << answer.errorText().toStdString();
    EXPECT_FALSE(answer.value().bytes.has_value());
    EXPECT_EQ(answer.value().validator, std::optional<QString>(kTag));
    EXPECT_EQ(service.requests()[0].header("if-none-match"), kTag.toUtf8());
}

TEST_F(ApiScopedImageLeaseTest, RefusalsOversizedBodiesAndStaleLeasesFail)
{
    struct Case {
        const char* name;
        ScriptedResponse response;
        QString error;
    };
    const Case cases[] = {
        {"forbidden", ScriptedResponse::json(403, R"({"detail":"no"})"),
         QStringLiteral("ScopedMediaAccessDenied: scoped_media_denied")},
        {"unauthorised", ScriptedResponse::json(401, R"({"detail":"no"})"),
         QStringLiteral("ScopedMediaAccessDenied: scoped_media_denied")},
        {"missing", ScriptedResponse::json(404, R"({"detail":"gone"})"),
         QStringLiteral("TolvaneApiException(404): scoped_media_unavailable")},
        {"too large", ScriptedResponse::text(200, QByteArray(2048, 'x'), "image/png"),
         QStringLiteral("Bad state: feed_image_over_budget")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.on("GET", kPath, c.response);
        TaskProbe<ScopedImageRepresentation> answer(lease()->imageRepresentation(uri(), [] { return true; }, QString()));
        ASSERT_TRUE(answer.wait());
        EXPECT_EQ(answer.errorText(), c.error);
    }
    const int sent = int(service.requests().size());
    const auto closed = lease();
    closed->close();
    TaskProbe<ScopedImageRepresentation> afterClose(closed->imageRepresentation(uri(), [] { return true; }, QString()));
    ASSERT_TRUE(afterClose.wait());
    EXPECT_EQ(afterClose.errorText(), QStringLiteral("Bad state: media_account_changed"));
    EXPECT_EQ(int(service.requests().size()), sent);
}

TEST_F(ApiScopedImageLeaseTest, AnAccountChangeWhileTheAnswerTravelsFailsTheRead)
{
    service.on("GET", kPath, ScriptedResponse::held(ScriptedResponse::text(200, "PNGDATA", "image/png")));
    TaskProbe<ScopedImageRepresentation> answer(lease()->imageRepresentation(uri(), [] { return true; }, QString()));
    ASSERT_TRUE(service.waitForHeld(1));
    current = false;
    service.releaseHeld();
    ASSERT_TRUE(answer.wait());
    EXPECT_EQ(answer.errorText(), QStringLiteral("Bad state: media_account_changed"));
}

} // namespace
} // namespace vesk::test
