#include "core/api/tolvane_api.h"
#include "core/api/tolvane_api_exception.h"
#include "core/api/upload/multipart_plan.h"
#include "core/api/upload/publication_upload_gate.h"
#include "core/util/random_source.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vesk {
namespace {

QString makeFile(const QTemporaryDir& dir, const QString& name, qint64 size)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_TRUE(file.resize(size)); // sparse: no bytes are written
    return path;
}

QString planFailure(const MultipartFields& fields, const MultipartFiles& files, const MultipartFileSlices& slices)
{
    try {
        (void)MultipartPlan::build(QStringLiteral("b"), fields, files, slices, {});
        return QStringLiteral("planned");
    } catch (const TolvaneApiException& error) {
        return error.toString();
    }
}

TEST(MultipartNames, MimeTypesByEnding)
{
    const std::vector<std::pair<QString, QString>> table{
        {QStringLiteral("a.jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("PHOTO.JPG"), QStringLiteral("image/jpeg")},
        {QStringLiteral("a.jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("a.png"), QStringLiteral("image/png")},
        {QStringLiteral("a.webp"), QStringLiteral("image/webp")},
        {QStringLiteral("a.mov"), QStringLiteral("video/quicktime")},
        {QStringLiteral("a.webm"), QStringLiteral("video/webm")},
        {QStringLiteral("a.m4v"), QStringLiteral("video/x-m4v")},
        {QStringLiteral("a.mp4"), QStringLiteral("video/mp4")},
        {QStringLiteral("a.mp3"), QStringLiteral("audio/mpeg")},
        {QStringLiteral("a.m4a"), QStringLiteral("audio/mp4")},
        {QStringLiteral("a.aac"), QStringLiteral("audio/aac")},
        {QStringLiteral("a.wav"), QStringLiteral("audio/wav")},
        {QStringLiteral("a.flac"), QStringLiteral("audio/flac")},
        {QStringLiteral("VOICE.OGG"), QStringLiteral("audio/ogg")},
        {QStringLiteral("clip.mkv"), QStringLiteral("application/octet-stream")},
        {QStringLiteral("jpg"), QStringLiteral("application/octet-stream")},
        {QStringLiteral("a.jpg.txt"), QStringLiteral("application/octet-stream")},
    };
    for (const auto& [name, type] : table) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(TolvaneApi::mimeFor(name), type);
    }
}

TEST(MultipartNames, HeaderValuesAndFileNames)
{
    EXPECT_EQ(TolvaneApi::safeHeaderValue(u"a\"b\r\nc"), QStringLiteral("a_b__c"));
    EXPECT_EQ(TolvaneApi::safeHeaderValue(u"обычное имя"), QStringLiteral("обычное имя"));
    EXPECT_EQ(TolvaneApi::filenameFor(QStringLiteral("/tmp/x/фото 1.jpg")), QStringLiteral("фото 1.jpg"));
    EXPECT_EQ(TolvaneApi::filenameFor(QStringLiteral("/")), QStringLiteral("upload"));
    EXPECT_EQ(TolvaneApi::filenameFor(QString()), QStringLiteral("upload"));
}

TEST(MultipartBoundary, RandomSuffixThatNoTextFieldHolds)
{
    RandomSource& random = SecureRandom::secure();
    const QString first = multipartBoundary(random, {});
    const QString second = multipartBoundary(random, {});
    EXPECT_TRUE(first.startsWith(QStringLiteral("----tolvane-")));
    EXPECT_EQ(first.size(), 12 + 32);
    EXPECT_NE(first, second);

    // A field that holds the boundary the source would give first makes the
    // writer choose another one.
    SeededRandom seeded(7);
    const QString predicted = multipartBoundary(seeded, {});
    SeededRandom again(7);
    const QString chosen = multipartBoundary(again, {{QStringLiteral("text"), QStringLiteral("x\r\n--") + predicted}});
    EXPECT_NE(chosen, predicted);
    EXPECT_TRUE(chosen.startsWith(QStringLiteral("----tolvane-")));
}

TEST(MultipartPlan, EmptyBodyIsTheClosingDelimiterOnly)
{
    const MultipartPlan plan = MultipartPlan::build(QStringLiteral("----tolvane-x"), {}, {}, {}, {});
    EXPECT_EQ(plan.closing, QByteArrayLiteral("------tolvane-x--\r\n"));
    EXPECT_EQ(plan.total, plan.closing.size());
    EXPECT_EQ(plan.contentType(), QStringLiteral("multipart/form-data; boundary=----tolvane-x"));
}

TEST(MultipartPlan, LengthIsExactAndPartsAreInOrder)
{
    QTemporaryDir dir;
    const QString a = makeFile(dir, QStringLiteral("a.png"), 10);
    const QString b = makeFile(dir, QStringLiteral("b.mp4"), 100);
    const MultipartPlan plan = MultipartPlan::build(
        QStringLiteral("B"), {{QStringLiteral("k\"1"), QStringLiteral("v\r\n\"")}}, {{QStringLiteral("avatar"), a}},
        {{QStringLiteral("part"), MultipartFileSlice{30, b, 50}}}, {{QStringLiteral("images"), {a, b}}});
    ASSERT_EQ(plan.textChunks.size(), 1);
    EXPECT_EQ(plan.textChunks[0], QByteArrayLiteral("--B\r\nContent-Disposition: form-data; name=\"k_1\"\r\n\r\nv\r\n\"\r\n"));
    ASSERT_EQ(plan.fileParts.size(), 4);
    EXPECT_EQ(plan.fileParts[0].header,
              QByteArrayLiteral("--B\r\nContent-Disposition: form-data; name=\"avatar\"; filename=\"a.png\"\r\n"
                                "Content-Type: image/png\r\n\r\n"));
    EXPECT_EQ(plan.fileParts[1].start, 50);
    EXPECT_EQ(plan.fileParts[1].end, 80);
    EXPECT_EQ(plan.partLists, (QStringList{QString(), QString(), QStringLiteral("images"), QStringLiteral("images")}));
    qint64 expected = plan.textChunks[0].size() + plan.closing.size();
    for (const MultipartFilePart& part : plan.fileParts) {
        expected += part.header.size() + (part.end - part.start) + part.trailer.size();
    }
    EXPECT_EQ(plan.total, expected);
    EXPECT_EQ(plan.fileBytes(), 10 + 30 + 10 + 100);
}

TEST(MultipartPlan, MissingFilesAndSlicesOutsideTheFile)
{
    QTemporaryDir dir;
    const QString file = makeFile(dir, QStringLiteral("f.bin"), 100);
    EXPECT_EQ(planFailure({}, {{QStringLiteral("f"), dir.filePath(QStringLiteral("missing"))}}, {}),
              QStringLiteral("TolvaneApiException(0): Upload file not found"));
    EXPECT_EQ(planFailure({}, {{QStringLiteral("f"), dir.path()}}, {}),
              QStringLiteral("TolvaneApiException(0): Upload file not found"));
    const std::vector<std::pair<MultipartFileSlice, QString>> slices{
        {{100, file, 0}, QStringLiteral("planned")},
        {{0, file, 100}, QStringLiteral("planned")},
        {{1, file, 100}, QStringLiteral("TolvaneApiException(0): upload_source_changed")},
        {{101, file, 0}, QStringLiteral("TolvaneApiException(0): upload_source_changed")},
        {{10, file, -1}, QStringLiteral("TolvaneApiException(0): upload_source_changed")},
        {{-1, file, 0}, QStringLiteral("TolvaneApiException(0): upload_source_changed")},
    };
    for (const auto& [slice, outcome] : slices) {
        SCOPED_TRACE(QString::number(slice.start).toStdString() + " +" + QString::number(slice.length).toStdString());
        EXPECT_EQ(planFailure({}, {}, {{QStringLiteral("part"), slice}}), outcome);
    }
}

QString singleRequestOutcome(const QString& path, const MultipartPlan& plan)
{
    try {
        publication_upload::checkSingleRequest(path, plan);
        return QStringLiteral("sent");
    } catch (const TolvaneApiException& error) {
        return error.toString();
    }
}

TEST(PublicationUploadGate, SingleRequestLimits)
{
    QTemporaryDir dir;
    const QString refused = QStringLiteral("TolvaneApiException(503): publication_upload_temporarily_unavailable");
    const auto plan = [&](const QString& list, qint64 size) {
        const QString path = makeFile(dir, list + QString::number(size), size);
        return MultipartPlan::build(QStringLiteral("B"), {}, {}, {}, {{list, {path}}});
    };
    struct Row {
        QString path;
        QString list;
        qint64 size;
        QString outcome;
    };
    const std::vector<Row> rows{
        {QStringLiteral("/social/posts/"), QStringLiteral("images"), 20'000'000, QStringLiteral("sent")},
        {QStringLiteral("/social/posts/"), QStringLiteral("images"), 20'000'001, refused},
        {QStringLiteral("/social/posts/"), QStringLiteral("videos"), 62'914'560, QStringLiteral("sent")},
        {QStringLiteral("/social/posts/"), QStringLiteral("videos"), 62'914'561, refused},
        {QStringLiteral("/social/posts/"), QStringLiteral("files"), 100'000'000, QStringLiteral("sent")},
        {QStringLiteral("/social/shorts/"), QStringLiteral("video"), 157'286'400, QStringLiteral("sent")},
        {QStringLiteral("/social/shorts/"), QStringLiteral("video"), 157'286'401, refused},
        {QStringLiteral("/social/stories/"), QStringLiteral("media"), 157'286'401, refused},
        {QStringLiteral("/social/posts/"), QStringLiteral("files"), 209'715'201, refused},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE((row.path + u' ' + row.list + u' ' + QString::number(row.size)).toStdString());
        EXPECT_EQ(singleRequestOutcome(row.path, plan(row.list, row.size)), row.outcome);
    }
}

TEST(PublicationUploadGate, WhichRequestsItApplies)
{
    QTemporaryDir dir;
    const QString big = makeFile(dir, QStringLiteral("big"), 20'000'000);
    const MultipartPlan large = MultipartPlan::build(QStringLiteral("B"), {}, {{QStringLiteral("f"), big}}, {}, {});
    const MultipartPlan textOnly = MultipartPlan::build(QStringLiteral("B"), {{QStringLiteral("t"), QString(17'000'000, u'x')}}, {}, {}, {});
    const QString id = QStringLiteral("0f1e2d3c-4b5a-6978-8a9b-0c1d2e3f4a5b");
    EXPECT_TRUE(publication_upload::gateApplies(u"/social/posts/", large, false));
    EXPECT_TRUE(publication_upload::gateApplies(QString(QStringLiteral("/social/stories/") + id + u'/'), large, false));
    EXPECT_FALSE(publication_upload::gateApplies(QString(QStringLiteral("/social/posts/") + id), large, false));
    EXPECT_FALSE(publication_upload::gateApplies(u"social/posts/", large, false));
    EXPECT_FALSE(publication_upload::gateApplies(u"/social/posts/comments/", large, false));
    EXPECT_FALSE(publication_upload::gateApplies(u"/social/posts/", large, true));
    EXPECT_FALSE(publication_upload::gateApplies(u"/social/posts/", textOnly, false));
    EXPECT_TRUE(publication_upload::validOperationId(id));
    EXPECT_FALSE(publication_upload::validOperationId(id.toUpper()));
    EXPECT_FALSE(publication_upload::validOperationId(id.left(35)));
}

TEST(PublicationUploadGate, ResumableOfferMustBeExact)
{
    const auto offer = [](JsonValue enabled, JsonValue limit) {
        return publication_upload::offersResumable(
            JsonObject{{QStringLiteral("publications_enabled"), enabled}, {QStringLiteral("max_publication_bytes"), limit}});
    };
    EXPECT_TRUE(offer(true, qint64(1'073'741'824)));
    EXPECT_TRUE(offer(true, 1'073'741'824.0));
    EXPECT_FALSE(offer(true, qint64(1'073'741'823)));
    EXPECT_FALSE(offer(QStringLiteral("true"), qint64(1'073'741'824)));
    EXPECT_FALSE(offer(false, qint64(1'073'741'824)));
    EXPECT_FALSE(offer(true, QStringLiteral("1073741824")));
    EXPECT_FALSE(publication_upload::offersResumable({}));
}

} // namespace
} // namespace vesk
