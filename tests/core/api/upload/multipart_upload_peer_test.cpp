#include "core/api/account_bound_tolvane_api.h"
#include "core/api/tolvane_api.h"
#include "core/api/tolvane_api_exception.h"
#include "core/json/json_writer.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/clock.h"
#include "tests/core/api/upload/api_outcome.h"
#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"
#include "tools/http_server/multipart_form.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vesk {
namespace {

using test::FakeService;
using test::ScriptedResponse;
using server::ParsedPart;
using server::boundaryOf;
using server::parseMultipart;

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.write(bytes), bytes.size());
    return path;
}

QByteArray pattern(qint64 size, int seed)
{
    QByteArray bytes(size, '\0');
    for (qint64 i = 0; i < size; ++i) {
        bytes[i] = char((i * 31 + seed) & 0xff);
    }
    return bytes;
}

class MultipartUploadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VESK_REQUIRE_ISOLATED_NETWORK();
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        service.setFallback(ScriptedResponse::json(200, R"({"ok":true})"));
    }

    std::shared_ptr<TolvaneApi> makeApi(TolvaneApiOptions options = {})
    {
        options.baseUrl = QStringLiteral("https://api.vesk.test/api");
        return TolvaneApi::create(options);
    }

    QTemporaryDir dir;
    FakeService service;
};

TEST_F(MultipartUploadTest, ServerReadsFieldsFilesAndTheExactLength)
{
    const QByteArray photo = pattern(70'000, 1);
    const QByteArray clip = pattern(200'001, 2);
    const QString photoPath = writeFile(dir, QStringLiteral("фото \"1\".JPG"), photo);
    const QString clipPath = writeFile(dir, QStringLiteral("clip.mov"), clip);
    auto api = makeApi();
    const MultipartFields fields{{QStringLiteral("title"), QStringLiteral("Привет \"мир\"\r\n--not a boundary")},
                                 {QStringLiteral("bad\"key\r\n"), QStringLiteral("v")}};
    const auto pending = test::startTask(api->postMultipart(QStringLiteral("/support/tickets/"),
                                                            {{QStringLiteral("avatar"), photoPath}}, fields,
                                                            {{QStringLiteral("videos"), {clipPath, photoPath}}}));
    test::finishTask(pending);
    ASSERT_TRUE(pending.succeeded()) << test::failureText(pending.error()).toStdString();
    EXPECT_TRUE(pending.value().value(u"ok").toBool());

    ASSERT_EQ(service.requests().size(), 1);
    const test::RecordedRequest& request = service.requests().first();
    EXPECT_EQ(request.method, QByteArrayLiteral("POST"));
    EXPECT_EQ(request.path, QStringLiteral("/api/support/tickets/"));
    EXPECT_FALSE(request.chunked);
    EXPECT_EQ(request.header("content-length").toLongLong(), request.body.size());
    const QByteArray boundary = boundaryOf(request.header("content-type"));
    ASSERT_TRUE(boundary.startsWith("----tolvane-")) << request.header("content-type").toStdString();
    bool ok = false;
    const QList<ParsedPart> parts = parseMultipart(request.body, boundary, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(parts.size(), 5);
    EXPECT_EQ(parts[0].disposition, QByteArrayLiteral("form-data; name=\"title\""));
    EXPECT_EQ(QString::fromUtf8(parts[0].body), fields[0].second);
    EXPECT_EQ(parts[1].disposition, QByteArrayLiteral("form-data; name=\"bad_key__\""));
    EXPECT_EQ(parts[2].disposition, QString(QStringLiteral("form-data; name=\"avatar\"; filename=\"фото _1_.JPG\"")).toUtf8());
    EXPECT_EQ(parts[2].contentType, QByteArrayLiteral("image/jpeg"));
    EXPECT_EQ(parts[2].body, photo);
    EXPECT_EQ(parts[3].disposition, QByteArrayLiteral("form-data; name=\"videos\"; filename=\"clip.mov\""));
    EXPECT_EQ(parts[3].contentType, QByteArrayLiteral("video/quicktime"));
    EXPECT_EQ(parts[3].body, clip);
    EXPECT_EQ(parts[4].body, photo);
}

TEST_F(MultipartUploadTest, PythonsEmailParserAgrees)
{
    const QString python = QStringLiteral("/usr/bin/python3");
    if (!QFile::exists(python)) {
        GTEST_SKIP() << "Debian's python3 is not installed";
    }
    const QByteArray document = pattern(33'333, 5);
    const QString documentPath = writeFile(dir, QStringLiteral("report.pdf"), document);
    const QByteArray sound = pattern(4'097, 6);
    const QString soundPath = writeFile(dir, QStringLiteral("voice.ogg"), sound);
    auto api = makeApi();
    const MultipartFields fields{{QStringLiteral("message"), QStringLiteral("line one\r\nline \"two\"")},
                                 {QStringLiteral("quote\"d"), QStringLiteral("x")}};
    const auto pending = test::startTask(api->postMultipart(QStringLiteral("/support/tickets/"),
                                                            {{QStringLiteral("document"), documentPath}}, fields,
                                                            {{QStringLiteral("voices"), {soundPath}}}));
    ASSERT_TRUE(test::finishTask(pending).succeeded()) << test::failureText(pending.error()).toStdString();
    const test::RecordedRequest& request = service.requests().first();

    const QString message = dir.filePath(QStringLiteral("message.eml"));
    writeFile(dir, QStringLiteral("message.eml"),
              "Content-Type: " + request.header("content-type") + "\r\nMIME-Version: 1.0\r\n\r\n" + request.body);
    const QString script = QStringLiteral(R"(
import hashlib, json, sys
from email import policy
from email.parser import BytesParser
msg = BytesParser(policy=policy.HTTP).parsebytes(open(sys.argv[1], 'rb').read())
parts = []
for part in msg.iter_parts():
    payload = part.get_payload(decode=True)
    parts.append({'name': part.get_param('name', header='content-disposition'),
                  'filename': part.get_filename(), 'type': part.get_content_type(),
                  'size': len(payload), 'sha256': hashlib.sha256(payload).hexdigest()})
print(json.dumps({'multipart': msg.is_multipart(), 'defects': [str(d) for d in msg.defects], 'parts': parts}))
)");
    QProcess process;
    process.start(python, {QStringLiteral("-c"), script, message});
    ASSERT_TRUE(process.waitForFinished(30'000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QJsonObject parsed = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    EXPECT_TRUE(parsed.value(QLatin1String("multipart")).toBool());
    EXPECT_TRUE(parsed.value(QLatin1String("defects")).toArray().isEmpty());
    const QJsonArray parts = parsed.value(QLatin1String("parts")).toArray();
    ASSERT_EQ(parts.size(), 4);
    const auto sha = [](const QByteArray& bytes) {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    };
    struct Expected {
        const char* name;
        const char* filename;
        const char* type;
        QByteArray bytes;
    };
    const std::vector<Expected> expected{
        {"message", nullptr, "text/plain", fields[0].second.toUtf8()},
        {"quote_d", nullptr, "text/plain", QByteArrayLiteral("x")},
        {"document", "report.pdf", "application/octet-stream", document},
        {"voices", "voice.ogg", "audio/ogg", sound},
    };
    for (qsizetype i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(expected[size_t(i)].name);
        const QJsonObject part = parts[i].toObject();
        EXPECT_EQ(part.value(QLatin1String("name")).toString(), QLatin1String(expected[size_t(i)].name));
        if (expected[size_t(i)].filename != nullptr) {
            EXPECT_EQ(part.value(QLatin1String("filename")).toString(), QLatin1String(expected[size_t(i)].filename));
        } else {
            EXPECT_TRUE(part.value(QLatin1String("filename")).isNull());
        }
        EXPECT_EQ(part.value(QLatin1String("type")).toString(), QLatin1String(expected[size_t(i)].type));
        EXPECT_EQ(part.value(QLatin1String("size")).toInt(), expected[size_t(i)].bytes.size());
        EXPECT_EQ(part.value(QLatin1String("sha256")).toString(), sha(expected[size_t(i)].bytes));
    }
}

TEST_F(MultipartUploadTest, EmptyRequestSendsTheClosingDelimiterOnly)
{
    auto api = makeApi();
    ASSERT_TRUE(test::finishTask(test::startTask(api->patchMultipart(QStringLiteral("/me/avatar/"), {}))).succeeded());
    const test::RecordedRequest& request = service.requests().first();
    EXPECT_EQ(request.method, QByteArrayLiteral("PATCH"));
    const QByteArray boundary = boundaryOf(request.header("content-type"));
    EXPECT_EQ(request.body, "--" + boundary + "--\r\n");
    EXPECT_EQ(request.header("content-length"), QByteArray::number(request.body.size()));
}

TEST_F(MultipartUploadTest, ProgressAtMostEvery120MsAndEndingAtTheTotal)
{
    FakeClock clock;
    auto timers = std::make_shared<FakeTimerSource>(clock);
    TolvaneApiOptions options;
    options.clock = &clock;
    options.timers = timers;
    auto api = makeApi(options);
    const QString path = writeFile(dir, QStringLiteral("big.bin"), pattern(6 * 1024 * 1024, 3));
    struct Report {
        qint64 at;
        qint64 sent;
        qint64 total;
    };
    QList<Report> reports;
    const auto pending = test::startTask(api->postMultipart(
        QStringLiteral("/support/tickets/"), {{QStringLiteral("file"), path}}, {}, {},
        [&](qint64 sent, qint64 total) { reports.append({clock.monotonicMicros(), sent, total}); }));
    // Fake time moves 40 ms per turn of the loop while the body goes out:
    // over loopback a turn moves half a mebibyte, so the 6 MiB take only a
    // dozen turns, and the throttle must still be seen between reports.
    ASSERT_TRUE(test::spinUntil([&] {
        clock.advance(40'000);
        return pending.done();
    }, std::chrono::seconds(60)));
    ASSERT_TRUE(pending.succeeded()) << test::failureText(pending.error()).toStdString();
    ASSERT_GE(reports.size(), 2);
    const qint64 total = service.requests().first().body.size();
    for (qsizetype i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].total, total);
        EXPECT_LE(reports[i].sent, total);
        if (i > 0) {
            EXPECT_GE(reports[i].sent, reports[i - 1].sent);
        }
        if (i > 0 && i + 1 < reports.size()) {
            EXPECT_GE(reports[i].at - reports[i - 1].at, 120'000) << "report " << i;
        }
    }
    EXPECT_EQ(reports.last().sent, total);
}

TEST_F(MultipartUploadTest, ChatUploadPartSendsTheSliceAndItsDigest)
{
    const QByteArray source = pattern(3 * 1'048'576 + 10, 9);
    const QString path = writeFile(dir, QStringLiteral("cipher.bin"), source);
    auto api = makeApi();
    const QString route = QStringLiteral("/messages/uploads/0f1e2d3c-4b5a-6978-8a9b-0c1d2e3f4a5b/files/0/parts/1/");
    ASSERT_TRUE(test::finishTask(test::startTask(api->postChatUploadPart(route, path, 1'048'576, 1'048'576,
                                                                          QStringLiteral("abc"))))
                    .succeeded());
    const test::RecordedRequest& request = service.requests().first();
    EXPECT_EQ(request.path, QStringLiteral("/api") + route);
    bool ok = false;
    const QList<ParsedPart> parts = parseMultipart(request.body, boundaryOf(request.header("content-type")), &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0].disposition, QByteArrayLiteral("form-data; name=\"sha256\""));
    EXPECT_EQ(parts[0].body, QByteArrayLiteral("abc"));
    EXPECT_EQ(parts[1].disposition, QByteArrayLiteral("form-data; name=\"part\"; filename=\"cipher.bin\""));
    EXPECT_EQ(parts[1].body, source.mid(1'048'576, 1'048'576));

    for (const auto& [length, start] : std::vector<std::pair<qint64, qint64>>{{0, 0}, {1'048'577, 0}, {10, -1}}) {
        SCOPED_TRACE(length);
        EXPECT_THROW((void)api->postChatUploadPart(route, path, length, start, QStringLiteral("abc")), ArgumentError);
    }
    EXPECT_EQ(service.requests().size(), 1);
}

TEST_F(MultipartUploadTest, PlanningFailuresComeBeforeAnyConnection)
{
    auto api = makeApi();
    const QString small = writeFile(dir, QStringLiteral("small.bin"), pattern(10, 1));
    EXPECT_EQ(test::failureOf(api->postMultipart(QStringLiteral("/x/"), {{QStringLiteral("f"), dir.filePath(QStringLiteral("none"))}})),
              QStringLiteral("TolvaneApiException(0): Upload file not found"));
    EXPECT_EQ(test::failureOf(api->postChatUploadPart(QStringLiteral("/x/"), small, 11, 0, QStringLiteral("s"))),
              QStringLiteral("TolvaneApiException(0): upload_source_changed"));
    EXPECT_EQ(service.connectionsOpened(), 0);
}

TEST_F(MultipartUploadTest, SourceThatShrinksWhileSendingFailsInsteadOfLying)
{
    const QString path = writeFile(dir, QStringLiteral("shrinking.bin"), pattern(4 * 1024 * 1024, 4));
    auto api = makeApi();
    const auto pending = test::startTask(api->postMultipart(QStringLiteral("/x/"), {{QStringLiteral("f"), path}}));
    // Planned with 4 MiB; the file loses most of it before it is read.
    QFile file(path);
    ASSERT_TRUE(file.resize(1000));
    test::finishTask(pending);
    EXPECT_EQ(test::failureText(pending.error()), QStringLiteral("TolvaneApiException(0): network_error"));
    EXPECT_EQ(service.requests().size(), 0);
}

TEST_F(MultipartUploadTest, StaleViewDropsTheAnswer)
{
    auto api = makeApi();
    bool current = true;
    auto view = api->boundToAccount([&current] { return current; });
    service.setFallback(ScriptedResponse::held(ScriptedResponse::json(200, R"({"ok":true})")));
    const auto pending = test::startTask(view->postMultipart(QStringLiteral("/x/"), {}));
    ASSERT_TRUE(service.waitForHeld(1));
    current = false;
    service.releaseHeld();
    test::finishTask(pending);
    EXPECT_EQ(test::failureText(pending.error()), QStringLiteral("TolvaneApiException(0): stale_auth_context"));
    EXPECT_EQ(test::failureOf(view->postMultipart(QStringLiteral("/x/"), {})),
              QStringLiteral("TolvaneApiException(0): stale_auth_context"));
    EXPECT_EQ(service.requests().size(), 1);
}

} // namespace
} // namespace vesk
