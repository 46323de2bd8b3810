#include "core/media/cache/app_media_cache.h"
#include "core/media/media_download_gate.h"
#include "core/media/post_image_disk_cache.h"
#include "core/storage/in_memory_secure_store.h"
#include "core/util/async/blocking_wait.h"
#include "core/util/async/qt_timer_source.h"
#include "core/util/sha256.h"
#include "tests/support/fake_service.h"
#include "tests/support/task_probe.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

namespace vesk {
namespace {

// A child process of this test binary does the work up to the marker and
// then stops in place; the parent kills it there with SIGKILL.
constexpr const char* kChildFolder = "VESK_MEDIA_CRASH_CHILD_FOLDER";

const QString kCrashUrl = QStringLiteral("https://media.vesk.test/img/crash.jpg");
const QString kCrashAccount = QStringLiteral("user-5");
const QString kCrashUri = QStringLiteral("https://api.vesk.test/api/content-media/posts/1/original");
const QString kCrashTag = QStringLiteral("\"vesk-image-") + QString(64, QLatin1Char('c')) + QLatin1Char('"');

[[noreturn]] void markAndStopHere(const QString& folder)
{
    QFile marker(folder + QStringLiteral("/ready"));
    (void)marker.open(QIODevice::WriteOnly);
    marker.close();
    for (;;) {
        QThread::sleep(60);
    }
}

void downloadUntilKilled(const QString& folder)
{
    test::FakeService service{test::FakeService::Options{.host = QStringLiteral("media.vesk.test")}};
    ASSERT_TRUE(service.start());
    test::ScriptedResponse held;
    held.body = QByteArray(200000, 'k');
    held.headers.set("content-type", "image/jpeg");
    held.hold = test::ScriptedResponse::Hold::InBody;
    held.holdAfterBytes = 60000;
    service.on("GET", QStringLiteral("/img/crash.jpg"), held);
    QtTimerSource timers;
    MediaDownloadGate gate(4);
    AppMediaCache::Options options;
    options.gate = &gate;
    options.timers = &timers;
    options.base = folder;
    AppMediaCache cache(options);
    test::TaskProbe<std::optional<QString>> probe(cache.fileForUrl(kCrashUrl));
    ASSERT_TRUE(service.waitForHeld(1));
    const QString part = folder + QStringLiteral("/vesk_media_cache/") + sha256Hex(kCrashUrl) + QStringLiteral(".jpg.part");
    ASSERT_TRUE(test::waitUntil([&] { return QFileInfo(part).size() > 0; }));
    markAndStopHere(folder);
}

void sealUntilKilled(const QString& folder)
{
    PostImageDiskCache cache({std::make_shared<InMemorySecureStore>(), nullptr, nullptr, folder});
    auto calls = std::make_shared<int>(0);
    // The fifth test comes right before the rename, with the part written.
    blockingWait(cache.write(kCrashAccount, kCrashUri, kCrashTag, QByteArray(100000, 's'), [calls, folder] {
        if (++*calls == 5) {
            markAndStopHere(folder);
        }
        return true;
    }));
}

// Runs this test's body in a child until it marks, then kills it.
void killChildAtMarker(const QString& folder)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildFolder), folder);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2").arg(QLatin1String(info->test_suite_name()),
                                                              QLatin1String(info->name()))});
    ASSERT_TRUE(child.waitForStarted());
    const bool marked = test::waitUntil([&] { return QFile::exists(folder + QStringLiteral("/ready")); },
                                        std::chrono::seconds(60));
    // A child that already ended has no id: kill(0) would hit our whole group.
    if (const qint64 pid = child.processId(); pid > 0) {
        ::kill(pid_t(pid), SIGKILL);
    }
    child.waitForFinished();
    ASSERT_TRUE(marked) << child.readAll().toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
}

TEST(MediaCrashSafety, AKilledDownloadLeavesNoFileUnderTheFinalName)
{
    if (const QByteArray folder = qgetenv(kChildFolder); !folder.isEmpty()) {
        downloadUntilKilled(QString::fromLocal8Bit(folder));
        return;
    }
    QTemporaryDir dir;
    killChildAtMarker(dir.path());
    const QString root = dir.path() + QStringLiteral("/vesk_media_cache");
    const QString media = root + QLatin1Char('/') + sha256Hex(kCrashUrl) + QStringLiteral(".jpg");
    EXPECT_TRUE(QFile::exists(media + QStringLiteral(".part")));
    EXPECT_FALSE(QFile::exists(media));

    QtTimerSource timers;
    MediaDownloadGate gate(4);
    AppMediaCache::Options options;
    options.gate = &gate;
    options.timers = &timers;
    options.base = dir.path();
    // A prune that would have to go if the part counted leaves both alone.
    const QByteArray small(1000, 's');
    options.pruneLimit = small.size();
    AppMediaCache cache(options);
    EXPECT_FALSE(cache.cachedFileForUrl(kCrashUrl));
    EXPECT_EQ(blockingWait(cache.stats()), AppMediaCacheStats{});
    test::FakeService service{test::FakeService::Options{.host = QStringLiteral("media.vesk.test")}};
    ASSERT_TRUE(service.start());
    test::ScriptedResponse answer;
    answer.body = small;
    answer.headers.set("content-type", "image/jpeg");
    service.on("GET", QStringLiteral("/img/small.jpg"), answer);
    const std::optional<QString> fetched = blockingWait(cache.fileForUrl(QStringLiteral("https://media.vesk.test/img/small.jpg")));
    ASSERT_TRUE(fetched);
    blockingWait(cache.waitForPrune());
    EXPECT_TRUE(QFile::exists(*fetched));
    EXPECT_TRUE(QFile::exists(media + QStringLiteral(".part")));
    EXPECT_EQ(blockingWait(cache.stats()).totalBytes, small.size());
    blockingWait(cache.resetSession());
    EXPECT_TRUE(QDir(root).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".part")).isEmpty());
    EXPECT_TRUE(QFile::exists(*fetched));
}

TEST(MediaCrashSafety, AKilledSealedWriteLeavesNoImageFile)
{
    if (const QByteArray folder = qgetenv(kChildFolder); !folder.isEmpty()) {
        sealUntilKilled(QString::fromLocal8Bit(folder));
        return;
    }
    QTemporaryDir dir;
    killChildAtMarker(dir.path());
    PostImageDiskCache cache({std::make_shared<InMemorySecureStore>(), nullptr, nullptr, dir.path()});
    const QString image = cache.imagePath(kCrashAccount, kCrashUri);
    EXPECT_TRUE(QFile::exists(image + QStringLiteral(".partial")));
    EXPECT_FALSE(QFile::exists(image));
    EXPECT_FALSE(cache.validator(kCrashAccount, kCrashUri));
    // The trim after another write passes the leftover by, even when it is
    // older than any image may be.
    {
        QFile leftover(image + QStringLiteral(".partial"));
        ASSERT_TRUE(leftover.open(QIODevice::ReadWrite));
        ASSERT_TRUE(leftover.setFileTime(QDateTime::currentDateTimeUtc().addDays(-8), QFileDevice::FileModificationTime));
    }
    blockingWait(cache.write(kCrashAccount, kCrashUri + QStringLiteral("/2"), kCrashTag, QByteArray(100, 'n'), [] { return true; }));
    EXPECT_TRUE(QFile::exists(cache.imagePath(kCrashAccount, kCrashUri + QStringLiteral("/2"))));
    EXPECT_TRUE(QFile::exists(image + QStringLiteral(".partial")));
    blockingWait(cache.clearAccount(kCrashAccount));
    EXPECT_FALSE(QDir(cache.accountFolder(kCrashAccount)).exists());
}

} // namespace
} // namespace vesk
