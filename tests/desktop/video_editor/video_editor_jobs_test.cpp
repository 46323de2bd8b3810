// Jobs with scripted work: cancellation at each stage, the control methods,
// the check of what the work produced, shutdown mid-job and the backstop.
#include "desktop/video_editor/video_editor_job.h"
#include "desktop/video_editor/work_directory.h"
#include "tests/desktop/video_editor/video_editor_fixture.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>
#include <system_error>
#include <thread>

#include <sys/inotify.h>
#include <unistd.h>

namespace vesk::video_editor::test {
namespace {

using vesk::test::waitUntil;

const char* const kCancelled = "cancelled";
const char* const kCancelledMessage = "Video processing was cancelled";

QVariantMap idOnly(const QString& id)
{
    return {{QStringLiteral("requestId"), id}};
}

// Tells whether anything opened a file since the watch began.
class OpenWatch {
public:
    explicit OpenWatch(const QString& path) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(::inotify_add_watch(m_fd.get(), QFile::encodeName(path).constData(), IN_OPEN), 0);
    }

    [[nodiscard]] bool opened() const
    {
        char buffer[4096];
        return ::read(m_fd.get(), buffer, sizeof buffer) > 0;
    }

private:
    FileDescriptor m_fd;
};

bool exists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

class VideoEditorJobTest : public VideoEditorFixture {
protected:
    bool control(const char* method, const QString& id)
    {
        const ChannelAnswer answer = call(QString::fromLatin1(method), idOnly(id));
        EXPECT_EQ(answer.kind, ChannelAnswer::Kind::Success);
        return answer.value.toBool();
    }

    // Starts a latched job and waits until its work has begun.
    std::unique_ptr<PendingChannelCall> startLatched(const char* method, const QString& id)
    {
        m_work->latch();
        auto pending = start(QString::fromLatin1(method), job(id));
        const int before = m_work->started();
        EXPECT_TRUE(waitUntil([&] { return m_work->started() > before || pending->isAnswered(); }));
        return pending;
    }

    [[nodiscard]] QString lastWorkDirectory() const
    {
        const std::optional<WorkCall> last = m_work->lastCall();
        return last ? last->workDirectory : QString();
    }
};

TEST_F(VideoEditorJobTest, ExportDeliversItsFileInItsOwnWorkDirectory)
{
    const ChannelAnswer answer = call(QStringLiteral("export"), job(QStringLiteral("e1"), {{QStringLiteral("volume"), qlonglong(2)},
                                                                                            {QStringLiteral("flipX"), true}}));
    ASSERT_EQ(answer.kind, ChannelAnswer::Kind::Success) << answer.message.toStdString();
    const QVariantMap map = answer.value.toMap();
    EXPECT_EQ(map.keys(), (QStringList{QStringLiteral("durationMs"), QStringLiteral("height"), QStringLiteral("path"),
                                       QStringLiteral("width")}));
    for (const char* key : {"durationMs", "width", "height"}) {
        EXPECT_EQ(map.value(QString::fromLatin1(key)).typeId(), QMetaType::LongLong) << key;
    }
    EXPECT_EQ(map.value(QStringLiteral("durationMs")).toLongLong(), 1500);
    EXPECT_EQ(map.value(QStringLiteral("width")).toLongLong(), 640);
    EXPECT_EQ(map.value(QStringLiteral("height")).toLongLong(), 360);

    const std::optional<WorkCall> work = m_work->lastCall();
    ASSERT_TRUE(work.has_value());
    const QString path = map.value(QStringLiteral("path")).toString();
    EXPECT_EQ(path, work->workDirectory + QStringLiteral("/output.mp4"));
    EXPECT_EQ(QFileInfo(work->workDirectory).absolutePath(), m_root);
    EXPECT_EQ(vesk::test::fileContent(path), QByteArrayLiteral("mp4 bytes"));
    EXPECT_EQ(work->sourcePath, m_source);
    EXPECT_EQ(work->sourceBytes, QByteArrayLiteral("source video"));
    EXPECT_EQ(work->options.values.at("volume"), 2.0);
    EXPECT_TRUE(work->options.flipX);
    EXPECT_FALSE(work->options.mute);
    EXPECT_EQ(m_channel->deliveries().byWakeUp + m_channel->deliveries().byBackstop, 1u);
}

TEST_F(VideoEditorJobTest, ThumbnailsAndRecordingGetWhatTheirWorkNeeds)
{
    QString dotted = m_source;
    dotted.replace(QStringLiteral("/clips/"), QStringLiteral("/clips/../clips/"));
    const ChannelAnswer pictures
        = call(QStringLiteral("thumbnails"), job(QStringLiteral("t1"), {{QStringLiteral("inputPath"), dotted},
                                                                       {QStringLiteral("count"), 24.0}}));
    ASSERT_EQ(pictures.kind, ChannelAnswer::Kind::Success) << pictures.message.toStdString();
    std::optional<WorkCall> work = m_work->lastCall();
    ASSERT_TRUE(work.has_value());
    EXPECT_EQ(work->kind, WorkCall::Kind::Thumbnails);
    EXPECT_EQ(work->count, 24u);
    // The work reads the verified file under its final name.
    EXPECT_EQ(work->sourcePath, m_source);
    const QVariantList paths = pictures.value.toMap().value(QStringLiteral("paths")).toList();
    ASSERT_EQ(paths.size(), 24);
    EXPECT_EQ(paths.front().toString(), work->workDirectory + QStringLiteral("/thumb-00.png"));
    EXPECT_EQ(paths.back().toString(), work->workDirectory + QStringLiteral("/thumb-23.png"));

    const QString second = vesk::test::writeFile(m_base + QStringLiteral("/clips/part2.mp4"), QByteArrayLiteral("part"));
    const ChannelAnswer joined = call(
        QStringLiteral("export"),
        job(QStringLiteral("e1"), {{QStringLiteral("inputPaths"), QVariantList{m_source, second}},
                                   {QStringLiteral("videoNote"), true}}));
    ASSERT_EQ(joined.kind, ChannelAnswer::Kind::Success) << joined.message.toStdString();
    work = m_work->lastCall();
    ASSERT_TRUE(work.has_value());
    EXPECT_EQ(work->kind, WorkCall::Kind::Recording);
    EXPECT_EQ(work->segments, (QStringList{m_source, second}));
    EXPECT_TRUE(work->videoNote);
    EXPECT_EQ(joined.value.toMap().value(QStringLiteral("path")).toString(),
              work->workDirectory + QStringLiteral("/output.mp4"));
}

TEST_F(VideoEditorJobTest, WorkReadsTheVerifiedFileAfterItsNameWasReplaced)
{
    const auto pending = startLatched("export", QStringLiteral("e1"));
    const QString other = vesk::test::writeFile(m_base + QStringLiteral("/clips/other.mp4"), QByteArrayLiteral("another"));
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(m_source).constData()), 0);
    m_work->open();
    ASSERT_EQ(pending->wait().kind, ChannelAnswer::Kind::Success);
    EXPECT_EQ(m_work->lastCall()->sourceBytes, QByteArrayLiteral("source video"));
}

TEST_F(VideoEditorJobTest, CancelBeforeTheWorkerStartsOpensAndMakesNothing)
{
    std::function<void()> held;
    makeChannel([&held](VideoEditorChannelOptions& options) {
        options.startThread = [&held](std::function<void()> work) { held = std::move(work); };
    });
    const auto pending = start(QStringLiteral("export"), job(QStringLiteral("e1")));
    ASSERT_TRUE(waitUntil([&] { return bool(held); }));
    EXPECT_TRUE(control("cancel", QStringLiteral("e1")));

    const OpenWatch watch(m_source);
    std::thread worker(std::move(held));
    worker.join();
    expectError(pending->wait(), kCancelled, kCancelledMessage);
    EXPECT_FALSE(watch.opened());
    EXPECT_EQ(m_work->started(), 0);
    EXPECT_TRUE(workDirectories().isEmpty());
    // Answered and forgotten.
    EXPECT_FALSE(control("cancel", QStringLiteral("e1")));
}

TEST_F(VideoEditorJobTest, SuccessCancelledBeforeDeliveryLosesItsFiles)
{
    makeChannel([this](VideoEditorChannelOptions& options) { holdWakeUps(options); });
    const auto pending = start(QStringLiteral("export"), job(QStringLiteral("e1")));
    ASSERT_TRUE(waitUntil([this] { return heldWakeUps() == 1; }));
    const QString directory = lastWorkDirectory();
    ASSERT_TRUE(exists(directory + QStringLiteral("/output.mp4")));

    EXPECT_TRUE(control("cancel", QStringLiteral("e1")));
    runHeldWakeUps();
    // The files go on a cleanup thread, and the job comes back to be answered.
    ASSERT_TRUE(waitUntil([this] { return heldWakeUps() == 1; }));
    EXPECT_FALSE(exists(directory));
    EXPECT_FALSE(pending->isAnswered());
    runHeldWakeUps();
    expectError(pending->wait(), kCancelled, kCancelledMessage);
    EXPECT_EQ(m_channel->deliveries().byWakeUp, 2u);
}

TEST_F(VideoEditorJobTest, ACleanupThatCannotStartIsTriedAgainAtTheNextDelivery)
{
    std::atomic<int> starts{0};
    makeChannel([this, &starts](VideoEditorChannelOptions& options) {
        holdWakeUps(options);
        // The second thread asked for is the export's cleanup.
        options.startThread = [&starts](std::function<void()> work) {
            if (starts.fetch_add(1) == 1) {
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            }
            std::thread(std::move(work)).detach();
        };
    });
    const auto exported = start(QStringLiteral("export"), job(QStringLiteral("e1")));
    ASSERT_TRUE(waitUntil([this] { return heldWakeUps() == 1; }));
    const QString directory = lastWorkDirectory();
    EXPECT_TRUE(control("cancel", QStringLiteral("e1")));
    runHeldWakeUps();
    EXPECT_EQ(starts.load(), 2);
    EXPECT_TRUE(exists(directory));

    // Whatever wakes the window thread next takes the export up again.
    const auto pictures = start(QStringLiteral("thumbnails"), job(QStringLiteral("t1")));
    ASSERT_TRUE(waitUntil([this] { return heldWakeUps() == 1; }));
    runHeldWakeUps();
    EXPECT_EQ(pictures->wait().kind, ChannelAnswer::Kind::Success);
    ASSERT_TRUE(waitUntil([this] { return heldWakeUps() == 1; }));
    EXPECT_FALSE(exists(directory));
    runHeldWakeUps();
    expectError(exported->wait(), kCancelled, kCancelledMessage);
}

TEST_F(VideoEditorJobTest, CancellingARunningJobTwiceAnswersTrueBothTimes)
{
    const auto pending = startLatched("thumbnails", QStringLiteral("t1"));
    const QString directory = lastWorkDirectory();
    EXPECT_TRUE(exists(directory));
    EXPECT_TRUE(control("cancel", QStringLiteral("t1")));
    EXPECT_TRUE(control("cancel", QStringLiteral("t1")));
    expectError(pending->wait(), kCancelled, kCancelledMessage);
    EXPECT_FALSE(exists(directory));
    // The kind is free again.
    m_work->open();
    EXPECT_EQ(call(QStringLiteral("thumbnails"), job(QStringLiteral("t2"))).kind, ChannelAnswer::Kind::Success);
}

TEST_F(VideoEditorJobTest, ReleaseExportWaitsForTheResultAndThenKeepsTheFiles)
{
    const auto pending = startLatched("export", QStringLiteral("e1"));
    EXPECT_FALSE(control("releaseExport", QStringLiteral("e1")));
    m_work->open();
    const ChannelAnswer answer = pending->wait();
    ASSERT_EQ(answer.kind, ChannelAnswer::Kind::Success);
    const QString path = answer.value.toMap().value(QStringLiteral("path")).toString();

    EXPECT_TRUE(control("releaseExport", QStringLiteral("e1")));
    EXPECT_FALSE(control("releaseExport", QStringLiteral("e1")));
    m_channel.reset();
    // The file is the caller's now, past the channel's end.
    EXPECT_EQ(vesk::test::fileContent(path), QByteArrayLiteral("mp4 bytes"));
    removeWorkDirectory(QFileInfo(path).path());
}

struct ControlCase {
    const char* name;
    const char* jobMethod;
    const char* controlMethod;
    bool answer;
    // Whether the work directory is gone afterwards.
    bool removed;
};

const ControlCase kControlCases[] = {
    {"discard_export", "export", "discardExport", true, true},
    {"release_thumbnails", "thumbnails", "releaseThumbnails", true, true},
    {"release_export", "export", "releaseExport", true, false},
    {"release_thumbnails_of_an_export", "export", "releaseThumbnails", false, false},
    {"discard_export_of_thumbnails", "thumbnails", "discardExport", false, false},
    {"release_export_of_thumbnails", "thumbnails", "releaseExport", false, false},
    {"cancel_after_delivery", "export", "cancel", false, false},
};

class VideoEditorControlTest : public VideoEditorJobTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(VideoEditorControlTest, ControlsADeliveredRequest)
{
    const ControlCase& c = GetParam();
    const QString id = QStringLiteral("r1");
    ASSERT_EQ(call(QString::fromLatin1(c.jobMethod), job(id)).kind, ChannelAnswer::Kind::Success);
    const QString directory = lastWorkDirectory();
    ASSERT_TRUE(exists(directory));

    EXPECT_EQ(control(c.controlMethod, id), c.answer);
    if (c.removed) {
        EXPECT_TRUE(waitUntil([&] { return !exists(directory); }));
    } else {
        EXPECT_TRUE(exists(directory));
    }
    // A request that was forgotten frees its identifier; one that was not
    // still holds it.
    const ChannelAnswer again = call(QString::fromLatin1(c.jobMethod), job(id));
    if (c.answer) {
        EXPECT_EQ(again.kind, ChannelAnswer::Kind::Success);
    } else {
        expectError(again, "invalid_argument", "requestId is already in use");
    }
    if (QByteArray(c.controlMethod) == "releaseExport" && c.answer) {
        removeWorkDirectory(directory);
    }
}

INSTANTIATE_TEST_SUITE_P(Controls, VideoEditorControlTest, ::testing::ValuesIn(kControlCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VideoEditorJobTest, ControlsOfUnknownRequestsAnswerFalse)
{
    for (const char* method : {"cancel", "releaseThumbnails", "discardExport", "releaseExport"}) {
        EXPECT_FALSE(control(method, QStringLiteral("unknown"))) << method;
    }
}

struct OutputCase {
    const char* name;
    // Makes the work's result from its call; base is the test's own folder.
    std::function<JobResult(const WorkCall& call, const QString& base)> script;
    const char* message;
    // A subdirectory left in the work directory keeps it on disk.
    bool keepsDirectory = false;
};

JobResult producing(QStringList paths)
{
    JobResult result;
    result.success = true;
    result.paths = std::move(paths);
    return result;
}

const OutputCase kOutputCases[] = {
    {"file_outside_the_work_directory",
     [](const WorkCall&, const QString& base) {
         return producing({vesk::test::writeFile(base + QStringLiteral("/elsewhere.mp4"), QByteArrayLiteral("x"))});
     },
     job_messages::kNoUsableFile},
    {"file_in_a_subfolder",
     [](const WorkCall& call, const QString&) {
         return producing({vesk::test::writeFile(call.workDirectory + QStringLiteral("/sub/output.mp4"), "x")});
     },
     job_messages::kNoUsableFile, true},
    {"empty_file",
     [](const WorkCall& call, const QString&) { return producing({vesk::test::writeFile(call.target, {})}); },
     job_messages::kNoUsableFile},
    {"link",
     [](const WorkCall& call, const QString& base) {
         const QString target = vesk::test::writeFile(base + QStringLiteral("/elsewhere.mp4"), QByteArrayLiteral("x"));
         EXPECT_TRUE(QFile::link(target, call.target));
         return producing({call.target});
     },
     job_messages::kNoUsableFile},
    {"directory",
     [](const WorkCall& call, const QString&) {
         EXPECT_TRUE(QDir().mkpath(call.target));
         return producing({call.target});
     },
     job_messages::kNoUsableFile, true},
    {"missing_file", [](const WorkCall& call, const QString&) { return producing({call.target}); },
     job_messages::kNoUsableFile},
    {"no_paths", [](const WorkCall&, const QString&) { return producing({}); }, job_messages::kNoUsableFile},
    {"one_good_and_one_bad",
     [](const WorkCall& call, const QString&) {
         return producing({vesk::test::writeFile(call.target, QByteArrayLiteral("x")), QStringLiteral("/etc/hostname")});
     },
     job_messages::kNoUsableFile},
    {"exception",
     [](const WorkCall& call, const QString&) -> JobResult {
         vesk::test::writeFile(call.target, QByteArrayLiteral("half"));
         throw std::runtime_error("decoder blew up");
     },
     job_messages::kProcessingFailed},
    {"failure_of_the_work",
     [](const WorkCall& call, const QString&) {
         JobResult result;
         result.errorMessage = QStringLiteral("Cannot read the video track");
         result.paths = {vesk::test::writeFile(call.target, QByteArrayLiteral("partial"))};
         return result;
     },
     "Cannot read the video track"},
};

class VideoEditorOutputTest : public VideoEditorJobTest, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(VideoEditorOutputTest, RefusesWhatIsNoUsableFileAndRemovesTheDirectory)
{
    const OutputCase& c = GetParam();
    m_work->setScript([&c, base = m_base](const WorkCall& call) { return c.script(call, base); });
    expectError(call(QStringLiteral("export"), job(QStringLiteral("e1"))), "video_editor_failed", c.message);
    const QString directory = lastWorkDirectory();
    ASSERT_FALSE(directory.isEmpty());
    EXPECT_FALSE(exists(directory + QStringLiteral("/output.mp4")) && !QFileInfo(directory + QStringLiteral("/output.mp4")).isDir());
    EXPECT_EQ(exists(directory), c.keepsDirectory);
    // Nothing outside the work directory is touched.
    if (exists(m_base + QStringLiteral("/elsewhere.mp4"))) {
        EXPECT_EQ(vesk::test::fileContent(m_base + QStringLiteral("/elsewhere.mp4")), QByteArrayLiteral("x"));
    }
    if (c.keepsDirectory) {
        EXPECT_TRUE(QDir(directory).removeRecursively());
    }
    // A failed request is forgotten at once.
    EXPECT_FALSE(control("cancel", QStringLiteral("e1")));
}

INSTANTIATE_TEST_SUITE_P(Outputs, VideoEditorOutputTest, ::testing::ValuesIn(kOutputCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VideoEditorJobTest, SourceThatIsNoLocalFileFailsBeforeAnyDirectory)
{
    const QString link = m_base + QStringLiteral("/clips/link.mp4");
    ASSERT_TRUE(QFile::link(m_source, link));
    for (const QString& path : {link, m_base + QStringLiteral("/clips"), m_base + QStringLiteral("/none.mp4")}) {
        expectError(call(QStringLiteral("export"), job(QStringLiteral("e1"), {{QStringLiteral("inputPath"), path}})),
                    "video_editor_failed", job_messages::kSourceUnavailable);
    }
    EXPECT_EQ(m_work->started(), 0);
    EXPECT_TRUE(workDirectories().isEmpty());
}

TEST_F(VideoEditorJobTest, EndingTheChannelMidJobAnswersAtOnceAndTheWorkerCleansUp)
{
    const auto pending = startLatched("export", QStringLiteral("e1"));
    const QString directory = lastWorkDirectory();
    ASSERT_TRUE(exists(directory));
    m_channel.reset();
    expectError(pending->wait(), kCancelled, kCancelledMessage);
    EXPECT_TRUE(waitUntil([&] { return !exists(directory); }));
}

TEST_F(VideoEditorJobTest, EndingTheChannelRemovesDeliveredFilesBeforeItReturns)
{
    ASSERT_EQ(call(QStringLiteral("thumbnails"), job(QStringLiteral("t1"))).kind, ChannelAnswer::Kind::Success);
    ASSERT_EQ(call(QStringLiteral("export"), job(QStringLiteral("e1"))).kind, ChannelAnswer::Kind::Success);
    ASSERT_EQ(workDirectories().size(), 2);
    m_channel.reset();
    EXPECT_TRUE(workDirectories().isEmpty());
}

TEST_F(VideoEditorJobTest, AJobFinishingAfterShutdownRemovesItsOwnFiles)
{
    m_work->latch();
    // Work that ignores cancellation and still succeeds.
    m_work->setScript(ScriptedOperations::writeOutputs);
    auto pending = start(QStringLiteral("export"), job(QStringLiteral("e1")));
    ASSERT_TRUE(waitUntil([this] { return m_work->started() == 1; }));
    m_channel->shutdown();
    expectError(pending->wait(), kCancelled, kCancelledMessage);
    EXPECT_TRUE(waitUntil([this] { return workDirectories().isEmpty(); }));
}

struct DeliveryCase {
    const char* name;
    bool dropWakeUps;
    std::chrono::milliseconds backstop;
    bool byBackstop;
};

const DeliveryCase kDeliveryCases[] = {
    {"wake_up", false, std::chrono::hours(1), false},
    {"wake_up_lost", true, std::chrono::milliseconds(100), true},
};

class VideoEditorDeliveryTest : public VideoEditorJobTest, public ::testing::WithParamInterface<DeliveryCase> {};

TEST_P(VideoEditorDeliveryTest, EveryResultArrives)
{
    const DeliveryCase& c = GetParam();
    makeChannel([&c](VideoEditorChannelOptions& options) {
        options.backstop = c.backstop;
        if (c.dropWakeUps) {
            options.postWakeUp = [](QObject*, std::function<void()>) {};
        }
    });
    EXPECT_EQ(call(QStringLiteral("export"), job(QStringLiteral("e1"))).kind, ChannelAnswer::Kind::Success);
    expectError(call(QStringLiteral("thumbnails"), job(QStringLiteral("t1"), {{QStringLiteral("inputPath"),
                                                                             QStringLiteral("/none.mp4")}})),
                "video_editor_failed", job_messages::kSourceUnavailable);
    const VideoEditorDeliveries deliveries = m_channel->deliveries();
    EXPECT_EQ(deliveries.byBackstop, c.byBackstop ? 2u : 0u);
    EXPECT_EQ(deliveries.byWakeUp, c.byBackstop ? 0u : 2u);
}

INSTANTIATE_TEST_SUITE_P(Paths, VideoEditorDeliveryTest, ::testing::ValuesIn(kDeliveryCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vesk::video_editor::test
