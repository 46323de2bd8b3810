#include "core/api/tolvane_api.h"
#include "core/api/tolvane_api_exception.h"
#include "tests/support/core/fake_chat_resumable_upload.h"
#include "tests/core/api/upload/api_outcome.h"
#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vesk {
namespace {

using test::FakeService;
using test::ScriptedResponse;

const QString kOperationId = QStringLiteral("0f1e2d3c-4b5a-6978-8a9b-0c1d2e3f4a5b");
const QByteArray kResumable = R"({"publications_enabled":true,"max_publication_bytes":1073741824})";

class PublicationGateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VESK_REQUIRE_ISOLATED_NETWORK();
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        service.setFallback(ScriptedResponse::json(201, R"({"id":"p1"})"));
        TolvaneApiOptions options;
        options.baseUrl = QStringLiteral("https://api.vesk.test/api");
        api = TolvaneApi::create(options);
        uploads = std::make_shared<FakeChatResumableUploadFactory>();
        api->setChatResumableUploadFactory(uploads);
    }

    // Sparse: nothing is written to disk.
    QString sparseFile(const QString& name, qint64 size)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.resize(size));
        return path;
    }

    void capabilities(int status, const QByteArray& body)
    {
        service.on("GET", QStringLiteral("/api/messages/uploads/"), ScriptedResponse::json(status, body));
    }

    [[nodiscard]] int requestsTo(const QString& path) const { return int(service.requestsTo(path).size()); }

    QTemporaryDir dir;
    FakeService service;
    std::shared_ptr<TolvaneApi> api;
    std::shared_ptr<FakeChatResumableUploadFactory> uploads;
};

TEST_F(PublicationGateTest, TwoGibibyteSparseFileIsRefusedBeforeConnecting)
{
    const QString video = sparseFile(QStringLiteral("long.mp4"), 2LL * 1024 * 1024 * 1024);
    const auto pending = test::startTask(api->postMultipart(QStringLiteral("/social/shorts/"), {},
                                                            {{QStringLiteral("caption"), QStringLiteral("x")}},
                                                            {{QStringLiteral("video"), {video}}}));
    test::finishTask(pending);
    EXPECT_EQ(test::failureText(pending.error()), QStringLiteral("TolvaneApiException(413): publication_total_bytes_exceeded"));
    EXPECT_EQ(service.connectionsOpened(), 0);
    EXPECT_EQ(uploads->created, 0);
}

TEST_F(PublicationGateTest, OversizedImageOnAServiceWithoutResumableUploadsIsRefused)
{
    capabilities(200, R"({"publications_enabled":false})");
    const QString small = sparseFile(QStringLiteral("a.jpg"), 9'000'000);
    const QString large = sparseFile(QStringLiteral("b.jpg"), 20'000'001);
    const auto pending = test::startTask(api->postMultipart(QStringLiteral("/social/posts/"), {}, {},
                                                            {{QStringLiteral("images"), {small, large}}}));
    test::finishTask(pending);
    EXPECT_EQ(test::failureText(pending.error()),
              QStringLiteral("TolvaneApiException(503): publication_upload_temporarily_unavailable"));
    EXPECT_EQ(requestsTo(QStringLiteral("/api/social/posts/")), 0);
}

TEST_F(PublicationGateTest, CapabilityFailuresOtherThan404PassOn)
{
    capabilities(500, R"({"detail":"broken"})");
    const QString video = sparseFile(QStringLiteral("v.mp4"), 20'000'000);
    EXPECT_EQ(test::failureOf(api->postMultipart(QStringLiteral("/social/shorts/"), {}, {},
                                                 {{QStringLiteral("video"), {video}}})),
              QStringLiteral("TolvaneApiException(500): broken"));
    EXPECT_EQ(requestsTo(QStringLiteral("/api/social/shorts/")), 0);
}

TEST_F(PublicationGateTest, ResumablePublicationNeedsAValidOperationId)
{
    capabilities(200, kResumable);
    const QString image = sparseFile(QStringLiteral("a.jpg"), 17'000'000);
    for (const std::optional<QString>& id : {std::optional<QString>(), std::optional<QString>(kOperationId.toUpper()),
                                             std::optional<QString>(QStringLiteral("not-a-uuid"))}) {
        SCOPED_TRACE(id.value_or(QStringLiteral("<none>")).toStdString());
        MultipartFields fields{{QStringLiteral("text"), QStringLiteral("t")}};
        if (id) {
            fields.append({QStringLiteral("publication_operation_id"), *id});
        }
        EXPECT_EQ(test::failureOf(api->postMultipart(QStringLiteral("/social/posts/"), {}, fields,
                                                     {{QStringLiteral("images"), {image}}})),
                  QStringLiteral("TolvaneApiException(400): invalid_publication_operation_id"));
    }
    EXPECT_TRUE(uploads->sends.isEmpty());
    EXPECT_EQ(requestsTo(QStringLiteral("/api/social/posts/")), 0);
}

TEST_F(PublicationGateTest, ResumablePublicationGetsEveryFileUnderItsOwnName)
{
    capabilities(200, kResumable);
    const QString cover = sparseFile(QStringLiteral("cover.png"), 1'000);
    const QString first = sparseFile(QStringLiteral("a.jpg"), 9'000'000);
    const QString second = sparseFile(QStringLiteral("b.jpg"), 9'000'000);
    const MultipartFields fields{{QStringLiteral("client_message_id"), QStringLiteral("old")},
                                 {QStringLiteral("text"), QStringLiteral("t")},
                                 {QStringLiteral("publication_operation_id"), kOperationId}};
    const QString path = QStringLiteral("/social/posts/") + kOperationId + u'/';
    const auto pending = test::startTask(api->patchMultipart(path, {{QStringLiteral("cover"), cover}}, fields,
                                                             {{QStringLiteral("images"), {first, second}}}));
    ASSERT_TRUE(test::finishTask(pending).succeeded()) << test::failureText(pending.error()).toStdString();
    EXPECT_EQ(pending.value().value(u"id").toString(), QStringLiteral("resumable"));
    EXPECT_EQ(requestsTo(path), 0);
    ASSERT_EQ(uploads->sends.size(), 1);
    const FakeChatResumableUploadFactory::Send& send = uploads->sends.first();
    EXPECT_EQ(send.api.lock(), api);
    EXPECT_EQ(send.preparationBudgetMicros, 1'200'000'000);
    EXPECT_EQ(send.target, QStringLiteral("PATCH ") + path);
    EXPECT_EQ(send.fields, (MultipartFields{{QStringLiteral("client_message_id"), kOperationId},
                                            {QStringLiteral("text"), QStringLiteral("t")},
                                            {QStringLiteral("publication_operation_id"), kOperationId}}));
    EXPECT_EQ(send.files, (MultipartFiles{{QStringLiteral("cover"), cover},
                                          {QStringLiteral("images_0"), first},
                                          {QStringLiteral("images_1"), second}}));
    EXPECT_TRUE(send.currentAtSend);
    api->setToken(QStringLiteral("another account"));
    EXPECT_FALSE(send.isCurrent());
}

TEST_F(PublicationGateTest, ListNameThatWouldReplaceAWholeFileIsRefused)
{
    capabilities(200, kResumable);
    const QString a = sparseFile(QStringLiteral("a.jpg"), 9'000'000);
    const QString b = sparseFile(QStringLiteral("b.jpg"), 9'000'000);
    const auto pending = test::startTask(api->postMultipart(
        QStringLiteral("/social/posts/"), {{QStringLiteral("images_1"), a}},
        {{QStringLiteral("publication_operation_id"), kOperationId}}, {{QStringLiteral("images"), {a, b}}}));
    test::finishTask(pending);
    EXPECT_EQ(test::failureText(pending.error()),
              QStringLiteral("Invalid argument (fileLists): Upload field name is used by another file: \"images_1\""));
    EXPECT_TRUE(uploads->sends.isEmpty());
}

TEST_F(PublicationGateTest, WithoutAResumableUploaderTheClientSaysSo)
{
    capabilities(200, kResumable);
    api->setChatResumableUploadFactory(nullptr);
    const QString image = sparseFile(QStringLiteral("a.jpg"), 17'000'000);
    EXPECT_EQ(test::failureOf(api->postMultipart(QStringLiteral("/social/posts/"), {},
                                                 {{QStringLiteral("publication_operation_id"), kOperationId}},
                                                 {{QStringLiteral("images"), {image}}})),
              QStringLiteral("Bad state: Resumable publication uploads are not available"));
    EXPECT_EQ(requestsTo(QStringLiteral("/api/social/posts/")), 0);
}

} // namespace
} // namespace vesk
