// The order of the channel's checks and the answer each failed check gives,
// called through the engine's messenger as the application calls it.
#include "desktop/video_editor/video_editor_arguments.h"
#include "desktop/video_editor/video_editor_job.h"
#include "tests/desktop/video_editor/video_editor_fixture.h"
#include "tests/support/wait_until.h"

#include <QList>

#include <cmath>
#include <limits>
#include <system_error>

namespace vesk::video_editor::test {
namespace {

namespace msg = argument_messages;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct Expected {
    ChannelAnswer::Kind kind;
    const char* code = "";
    const char* message = "";
    // For a bool answer.
    bool value = false;
};

Expected refused(const char* message)
{
    return {ChannelAnswer::Kind::Error, "invalid_argument", message};
}

Expected failedWith(const char* message)
{
    return {ChannelAnswer::Kind::Error, "video_editor_failed", message};
}

const Expected kAnsweredFalse{ChannelAnswer::Kind::Success, "", "", false};
const Expected kDelivered{ChannelAnswer::Kind::Success};
const Expected kNotImplemented{ChannelAnswer::Kind::NotImplemented};

QString allowedId(qsizetype size)
{
    const QString alphabet = QStringLiteral("ABCXYZabcxyz0189._:-");
    QString id;
    for (qsizetype i = 0; i < size; ++i) {
        id += alphabet[i % alphabet.size()];
    }
    return id;
}

QString longPath(qsizetype bytes)
{
    return u'/' + QString(bytes - 1, u'a');
}

QVariantList paths(const QStringList& list)
{
    QVariantList values;
    for (const QString& path : list) {
        values.append(path);
    }
    return values;
}

QVariantList repeated(const QString& path, int count)
{
    return paths(QStringList(count, path));
}

// What a case calls: the method and its argument for the fixture's source.
struct CheckCase {
    const char* name;
    const char* method;
    std::function<QVariant(const QString& source)> argument;
    Expected expected;
};

// An argument map: "requestId" "r1" and "inputPath" the source unless given.
std::function<QVariant(const QString&)> with(QVariantMap extra)
{
    return [extra](const QString& source) {
        QVariantMap map{{QStringLiteral("requestId"), QStringLiteral("r1")}, {QStringLiteral("inputPath"), source}};
        for (auto it = extra.cbegin(); it != extra.cend(); ++it) {
            map.insert(it.key(), it.value());
        }
        return QVariant(map);
    };
}

std::function<QVariant(const QString&)> fixed(QVariant value)
{
    return [value](const QString&) { return value; };
}

QVariantMap idOnly(const QVariant& id)
{
    return {{QStringLiteral("requestId"), id}};
}

const QString kId = QStringLiteral("requestId");
const QString kInput = QStringLiteral("inputPath");
const QString kInputs = QStringLiteral("inputPaths");
const QString kCount = QStringLiteral("count");

const CheckCase kCases[] = {
    // The request identifier, checked before anything else.
    {"id_of_128_allowed_bytes", "cancel", fixed(idOnly(allowedId(128))), kAnsweredFalse},
    {"id_of_128_bytes_on_export", "export", with({{kId, allowedId(128)}}), kDelivered},
    {"id_of_129_bytes", "cancel", fixed(idOnly(allowedId(129))), refused(msg::kRequestId)},
    {"empty_id", "cancel", fixed(idOnly(QString())), refused(msg::kRequestId)},
    {"id_with_slash", "cancel", fixed(idOnly(QStringLiteral("a/b"))), refused(msg::kRequestId)},
    {"id_with_space", "export", with({{kId, QStringLiteral("a b")}}), refused(msg::kRequestId)},
    {"id_with_non_ascii", "cancel", fixed(idOnly(QStringLiteral("id\u00e9"))), refused(msg::kRequestId)},
    {"id_of_10_mb", "export", with({{kId, QString(10 * 1024 * 1024, u'a')}}), refused(msg::kRequestId)},
    {"missing_id", "export", fixed(QVariantMap{{kInput, QStringLiteral("/a.mp4")}}), refused(msg::kRequestId)},
    {"id_as_number", "cancel", fixed(idOnly(42)), refused(msg::kRequestId)},
    {"argument_not_a_map", "cancel", fixed(QStringLiteral("r1")), refused(msg::kRequestId)},
    {"argument_null", "thumbnails", fixed(QVariant()), refused(msg::kRequestId)},
    {"bad_id_before_bad_path", "export", fixed(QVariantMap{{kId, QString()}, {kInput, 5}}), refused(msg::kRequestId)},
    // The local path.
    {"bare_name", "export", with({{kInput, QStringLiteral("clip.mp4")}}), refused(msg::kInputPath)},
    {"dot_relative", "export", with({{kInput, QStringLiteral("./a.mp4")}}), refused(msg::kInputPath)},
    {"empty_path", "thumbnails", with({{kInput, QString()}}), refused(msg::kInputPath)},
    {"path_missing", "export", fixed(idOnly(QStringLiteral("r1"))), refused(msg::kInputPath)},
    {"path_as_number", "export", with({{kInput, 7}}), refused(msg::kInputPath)},
    {"path_with_nul", "export", with({{kInput, QStringLiteral("/clips/a\0b.mp4")}}), refused(msg::kInputPath)},
    {"path_of_4096_bytes", "export", with({{kInput, longPath(4096)}}), refused(msg::kInputPath)},
    {"path_of_4096_utf8_bytes", "export", with({{kInput, u'/' + QString(2047, QChar(0x044F)) + u'a'}}),
     refused(msg::kInputPath)},
    {"path_of_4095_bytes", "export", with({{kInput, longPath(4095)}}),
     failedWith(job_messages::kSourceUnavailable)},
    {"path_to_nothing", "thumbnails", with({{kInput, QStringLiteral("/clips/none.mp4")}}),
     failedWith(job_messages::kSourceUnavailable)},
    // Recording segments.
    {"one_segment", "export", [](const QString& s) { return with({{kInputs, repeated(s, 1)}})(s); },
     refused(msg::kSegmentCount)},
    {"65_segments", "export", [](const QString& s) { return with({{kInputs, repeated(s, 65)}})(s); },
     refused(msg::kSegmentCount)},
    {"segments_as_string", "export", [](const QString& s) { return with({{kInputs, s}})(s); },
     refused(msg::kSegmentCount)},
    {"segments_null", "export", with({{kInputs, QVariant()}}), refused(msg::kSegmentCount)},
    {"segments_on_thumbnails", "thumbnails", [](const QString& s) { return with({{kInputs, repeated(s, 2)}})(s); },
     refused(msg::kSegmentCount)},
    {"segments_as_number_list", "export", with({{kInputs, QVariant::fromValue(QList<qint32>{1, 2, 3})}}),
     refused(msg::kSegmentPath)},
    {"segment_not_a_string", "export", [](const QString& s) { return with({{kInputs, QVariantList{s, 3}}})(s); },
     refused(msg::kSegmentPath)},
    {"segment_relative", "export",
     [](const QString& s) { return with({{kInputs, QVariantList{s, QStringLiteral("b.mp4")}}})(s); },
     refused(msg::kSegmentPath)},
    {"64_segments_of_4096_bytes", "export",
     [](const QString&) { return with({{kInput, longPath(4096)}, {kInputs, repeated(longPath(4096), 64)}})(longPath(4096)); },
     refused(msg::kInputPath)},
    {"64_segments_of_4096_bytes_after_a_good_path", "export",
     [](const QString& s) { return with({{kInputs, repeated(longPath(4096), 64)}})(s); },
     refused(msg::kSegmentPath)},
    {"doubled_separator_matches", "export",
     [](const QString& s) {
         QString doubled = s;
         doubled.replace(QStringLiteral("/clips/"), QStringLiteral("//clips//"));
         return with({{kInput, doubled}, {kInputs, repeated(s, 2)}})(s);
     },
     kDelivered},
    {"64_segments", "export", [](const QString& s) { return with({{kInputs, repeated(s, 64)}})(s); }, kDelivered},
    {"backslash_is_no_separator", "export",
     fixed(QVariantMap{{kId, QStringLiteral("r1")},
                       {kInput, QStringLiteral("/a/b/c.mp4")},
                       {kInputs, QVariantList{QStringLiteral("/a/b\\c.mp4"), QStringLiteral("/a/d.mp4")}}}),
     refused(msg::kSegmentMismatch)},
    {"other_first_segment", "export",
     [](const QString& s) { return with({{kInputs, QVariantList{QStringLiteral("/a.mp4"), s}}})(s); },
     refused(msg::kSegmentMismatch)},
    // Options.
    {"zoom_as_string", "export", with({{QStringLiteral("zoom"), QStringLiteral("2")}}), refused(msg::kOptions)},
    {"mute_as_number", "export", with({{QStringLiteral("mute"), 1}}), refused(msg::kOptions)},
    {"speed_nan", "export", with({{QStringLiteral("speed"), kNaN}}), refused(msg::kOptions)},
    {"vignette_infinite", "thumbnails", with({{QStringLiteral("vignette"), -kInfinity}}), refused(msg::kOptions)},
    {"flip_as_string", "export", with({{QStringLiteral("flipY"), QStringLiteral("true")}}), refused(msg::kOptions)},
    {"options_of_every_number_type", "export",
     with({{QStringLiteral("volume"), qlonglong(2)}, {QStringLiteral("zoom"), 1}, {QStringLiteral("speed"), 1.5},
           {QStringLiteral("mute"), true}, {QStringLiteral("unknownKey"), QStringLiteral("ignored")}}),
     kDelivered},
    // Thumbnail count, on both job methods.
    {"count_0", "thumbnails", with({{kCount, 0}}), refused(msg::kCount)},
    {"count_25", "thumbnails", with({{kCount, 25}}), refused(msg::kCount)},
    {"count_2_5", "thumbnails", with({{kCount, 2.5}}), refused(msg::kCount)},
    {"count_as_string", "thumbnails", with({{kCount, QStringLiteral("12")}}), refused(msg::kCount)},
    {"count_nan", "thumbnails", with({{kCount, kNaN}}), refused(msg::kCount)},
    {"count_0_on_export", "export", with({{kCount, 0}}), refused(msg::kCount)},
    {"count_24_0", "thumbnails", with({{kCount, 24.0}}), kDelivered},
    {"count_1_as_int64", "thumbnails", with({{kCount, qlonglong(1)}}), kDelivered},
    // The first failing check answers.
    {"path_before_options", "export", with({{kInput, QStringLiteral("a.mp4")}, {QStringLiteral("zoom"), QString()}}),
     refused(msg::kInputPath)},
    {"segments_before_options", "export", with({{kInputs, 1}, {QStringLiteral("zoom"), QString()}}),
     refused(msg::kSegmentCount)},
    {"options_before_count", "thumbnails", with({{QStringLiteral("zoom"), QString()}, {kCount, 0}}),
     refused(msg::kOptions)},
    // Methods.
    {"unknown_method", "status", fixed(idOnly(QStringLiteral("r1"))), kNotImplemented},
    {"method_names_are_exact", "Export", with({}), kNotImplemented},
};

class VideoEditorCheckTest : public VideoEditorFixture, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(VideoEditorCheckTest, AnswersAsTheFirstFailingCheckSays)
{
    const CheckCase& c = GetParam();
    const ChannelAnswer answer = call(QString::fromLatin1(c.method), c.argument(m_source));
    ASSERT_EQ(answer.kind, c.expected.kind) << answer.code.toStdString() << ": " << answer.message.toStdString();
    if (c.expected.kind == ChannelAnswer::Kind::Error) {
        expectError(answer, c.expected.code, c.expected.message);
    }
    if (c.expected.kind == ChannelAnswer::Kind::Success && QByteArray(c.method) == "cancel") {
        EXPECT_EQ(answer.value, QVariant(c.expected.value));
    }
    // A refused call starts nothing.
    if (c.expected.kind != ChannelAnswer::Kind::Success) {
        EXPECT_TRUE(workDirectories().isEmpty());
        EXPECT_EQ(m_work->started(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, VideoEditorCheckTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VideoEditorFixture, BusyRuleCountsOnlyUndeliveredJobsOfTheSameKind)
{
    m_work->latch();
    const auto first = start(QStringLiteral("export"), job(QStringLiteral("e1")));
    ASSERT_TRUE(vesk::test::waitUntil([this] { return m_work->started() == 1; }));

    expectError(call(QStringLiteral("export"), job(QStringLiteral("e2"))), "video_editor_busy",
                "Previous video operation is still finishing");
    expectError(call(QStringLiteral("export"), job(QStringLiteral("e1"))), "invalid_argument", msg::kRequestIdInUse);
    const auto thumbnails = start(QStringLiteral("thumbnails"), job(QStringLiteral("t1")));
    ASSERT_TRUE(vesk::test::waitUntil([this] { return m_work->started() == 2; }));

    m_work->open();
    EXPECT_EQ(first->wait().kind, ChannelAnswer::Kind::Success);
    EXPECT_EQ(thumbnails->wait().kind, ChannelAnswer::Kind::Success);

    // Delivered and not released: it blocks its identifier, not new jobs.
    EXPECT_EQ(call(QStringLiteral("export"), job(QStringLiteral("e2"))).kind, ChannelAnswer::Kind::Success);
    expectError(call(QStringLiteral("export"), job(QStringLiteral("e1"))), "invalid_argument", msg::kRequestIdInUse);
    expectError(call(QStringLiteral("thumbnails"), job(QStringLiteral("e1"))), "invalid_argument",
                msg::kRequestIdInUse);
}

TEST_F(VideoEditorFixture, WithoutADispatcherEveryMethodIsUnavailableAfterTheIdCheck)
{
    makeChannel([](VideoEditorChannelOptions& options) { options.dispatcherAvailable = false; });
    for (const char* method : {"export", "thumbnails", "cancel", "releaseThumbnails", "discardExport", "releaseExport"}) {
        SCOPED_TRACE(method);
        expectError(call(QString::fromLatin1(method), job(QStringLiteral("r1"))), "video_editor_unavailable",
                    "Video editor is not available");
        expectError(call(QString::fromLatin1(method), job(QStringLiteral("r/1"))), "invalid_argument", msg::kRequestId);
    }
    EXPECT_EQ(call(QStringLiteral("status"), job(QStringLiteral("r1"))).kind, ChannelAnswer::Kind::NotImplemented);
    EXPECT_EQ(m_work->started(), 0);
}

TEST_F(VideoEditorFixture, AfterShutdownTheHandlerIsGone)
{
    m_channel->shutdown();
    m_channel->shutdown();
    for (const char* method : {"export", "cancel"}) {
        EXPECT_EQ(call(QString::fromLatin1(method), job(QStringLiteral("r1"))).kind,
                  ChannelAnswer::Kind::NotImplemented);
    }
}

TEST_F(VideoEditorFixture, AWorkerThatCannotStartLeavesNoRequest)
{
    int refusals = 1;
    makeChannel([&refusals](VideoEditorChannelOptions& options) {
        options.startThread = [&refusals](std::function<void()> work) {
            if (refusals-- > 0) {
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            }
            std::thread(std::move(work)).detach();
        };
    });
    expectError(call(QStringLiteral("export"), job(QStringLiteral("r1"))), "video_editor_failed",
                "Cannot start video worker");
    EXPECT_EQ(call(QStringLiteral("cancel"), idOnly(QStringLiteral("r1"))).value, QVariant(false));
    // Neither busy nor in use.
    EXPECT_EQ(call(QStringLiteral("export"), job(QStringLiteral("r1"))).kind, ChannelAnswer::Kind::Success);
}

} // namespace
} // namespace vesk::video_editor::test
