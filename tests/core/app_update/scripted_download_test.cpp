#include "core/api/http/http_client.h"
#include "core/app_update/windows_update_runtime.h"
#include "core/util/async/blocking_wait.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "desktop/update_directory.h"
#include "tests/core/app_update/update_test_support.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vesk {
namespace {

// An answer handed out chunk by chunk, so a test sees exactly where the
// download stops reading: Qt's own client never delivers more than the
// declared length, so the runtime's excess check is reached only this way.
struct ScriptedAnswer {
    int status = 200;
    std::optional<qint64> contentLength;
    QList<QByteArray> chunks;
    int chunksRead = 0;
    bool cancelled = false;
};

class ScriptedHttpResponse final : public HttpResponse {
public:
    explicit ScriptedHttpResponse(std::shared_ptr<ScriptedAnswer> answer) : m_answer(std::move(answer)) {}
    [[nodiscard]] int statusCode() const override { return m_answer->status; }
    [[nodiscard]] const HttpHeaders& headers() const override { return m_headers; }
    [[nodiscard]] std::optional<qint64> contentLength() const override { return m_answer->contentLength; }
    [[nodiscard]] QCoro::Task<std::optional<QByteArray>> next(std::optional<qint64>) override
    {
        std::optional<QByteArray> chunk;
        if (m_answer->chunksRead < m_answer->chunks.size()) {
            chunk = m_answer->chunks[m_answer->chunksRead++];
        }
        co_return chunk;
    }
    [[nodiscard]] bool isFinished() const override { return m_answer->chunksRead == m_answer->chunks.size(); }
    void cancel() override { m_answer->cancelled = true; }
    void abort(std::exception_ptr) override { m_answer->cancelled = true; }

private:
    std::shared_ptr<ScriptedAnswer> m_answer;
    HttpHeaders m_headers;
};

class ScriptedRequest final : public HttpRequest {
public:
    ScriptedRequest(QUrl url, std::shared_ptr<ScriptedAnswer> answer) : m_url(std::move(url)), m_answer(std::move(answer)) {}
    [[nodiscard]] const QByteArray& method() const override { return m_method; }
    [[nodiscard]] const QUrl& url() const override { return m_url; }
    [[nodiscard]] HttpHeaders& headers() override { return m_headers; }
    void setBody(std::shared_ptr<HttpBodySource>) override {}
    [[nodiscard]] qint64 bytesSent() const override { return 0; }
    [[nodiscard]] QCoro::Task<std::shared_ptr<HttpResponse>> send() override
    {
        std::shared_ptr<HttpResponse> response = std::make_shared<ScriptedHttpResponse>(m_answer);
        co_return response;
    }
    void abort(std::exception_ptr) override {}

private:
    QByteArray m_method = QByteArrayLiteral("GET");
    QUrl m_url;
    HttpHeaders m_headers;
    std::shared_ptr<ScriptedAnswer> m_answer;
};

class ScriptedClient final : public HttpClient {
public:
    explicit ScriptedClient(std::shared_ptr<ScriptedAnswer> answer) : m_answer(std::move(answer)) {}
    [[nodiscard]] const HttpClientOptions& options() const override { return m_options; }
    [[nodiscard]] QCoro::Task<std::shared_ptr<HttpRequest>> open(QByteArray, QUrl url) override
    {
        std::shared_ptr<HttpRequest> request = std::make_shared<ScriptedRequest>(url, m_answer);
        co_return request;
    }
    void close(bool) override { m_closed = true; }
    [[nodiscard]] bool isClosed() const override { return m_closed; }

private:
    HttpClientOptions m_options;
    std::shared_ptr<ScriptedAnswer> m_answer;
    bool m_closed = false;
};

TEST(ScriptedDownload, ExcessChunkFailsAtOnceAndClosesTheClient)
{
    QTemporaryDir home;
    const std::optional<QString> folder = updateDirectory(home.path());
    ASSERT_TRUE(folder.has_value());
    const QByteArray body = test::installerBytes(3000);
    auto answer = std::make_shared<ScriptedAnswer>();
    answer->contentLength = body.size();
    answer->chunks = {body.left(1000), body.mid(1000, 1000), body.mid(2000) + QByteArray("X"), QByteArray(500, 'y')};
    std::shared_ptr<ScriptedClient> client;
    FakeClock clock;
    auto runtime = WindowsUpdateRuntime::create({.httpClients = [&] {
                                                     client = std::make_shared<ScriptedClient>(answer);
                                                     return client;
                                                 },
                                                 .timers = std::make_shared<FakeTimerSource>(clock)});
    runtime->configure(*folder);
    (void)blockingWait(runtime->start(test::offerFor({.body = body})));
    blockingWait(runtime->whenDownloadEnds());
    EXPECT_EQ(runtime->progress().message, QString::fromUtf16(kDownloadFailedMessage));
    // The chunk after the excess one was never asked for.
    EXPECT_EQ(answer->chunksRead, 3);
    ASSERT_TRUE(client);
    EXPECT_TRUE(client->isClosed());
    EXPECT_TRUE(QDir(*folder).entryList(QDir::Files | QDir::Hidden).isEmpty());

    // The same chunks without the excess byte are the verified installer.
    answer->chunks = {body.left(1000), body.mid(1000, 1000), body.mid(2000)};
    answer->chunksRead = 0;
    (void)blockingWait(runtime->start(test::offerFor({.body = body})));
    blockingWait(runtime->whenDownloadEnds());
    EXPECT_EQ(runtime->progress().state, QStringLiteral("ready"));
    EXPECT_EQ(QDir(*folder).entryList(QDir::Files | QDir::Hidden), QStringList{test::kInstallerName});
}

} // namespace
} // namespace vesk
