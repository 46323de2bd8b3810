#include "core/app_update/app_info_bridge.h"
#include "core/app_update/windows_update_runtime.h"
#include "core/util/async/blocking_wait.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/clock.h"
#include "desktop/app_info_channel.h"
#include "desktop/update_directory.h"
#include "engine/vesk_engine.h"
#include "tests/core/app_update/update_test_support.h"
#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"
#include "tests/support/nginx_peer.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vesk {
namespace {

using test::FakeService;
using test::ScriptedResponse;

const QString kFailed = QString::fromUtf16(kDownloadFailedMessage);

class UpdateRuntimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VESK_REQUIRE_ISOLATED_NETWORK();
        ASSERT_TRUE(m_home.isValid());
        const std::optional<QString> folder = updateDirectory(m_home.path());
        ASSERT_TRUE(folder.has_value());
        m_folder = *folder;
        runtime = WindowsUpdateRuntime::create({.httpClients = {}, .timers = timers});
        runtime->configure(QStringLiteral("  ") + m_folder + QStringLiteral(" "));
        bridge = std::make_shared<AppInfoBridge>(&engine.messenger(), runtime);
    }

    void TearDown() override
    {
        if (runtime) {
            blockingWait(runtime->whenDownloadEnds());
        }
    }

    AppUpdateProgress download(const AppUpdateOffer& offer)
    {
        const AppUpdateProgress first = blockingWait(runtime->start(offer));
        EXPECT_TRUE(first.active()) << first.state.toStdString();
        blockingWait(runtime->whenDownloadEnds());
        return runtime->progress();
    }

    [[nodiscard]] QString installerPath() const { return m_folder + QLatin1Char('/') + test::kInstallerName; }
    [[nodiscard]] QStringList filesInFolder() const
    {
        return QDir(m_folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    static QByteArray contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QTemporaryDir m_home;
    QString m_folder;
    FakeClock clock;
    std::shared_ptr<FakeTimerSource> timers = std::make_shared<FakeTimerSource>(clock);
    VeskEngine engine;
    std::shared_ptr<WindowsUpdateRuntime> runtime;
    std::shared_ptr<AppInfoBridge> bridge;
};

TEST_F(UpdateRuntimeTest, VerifiedDownloadFromTheSiteReachesTheDesktopProgramsChecks)
{
    const QByteArray body = test::installerBytes(300'000);
    test::NginxPeer nginx(test::NginxPeer::Options{.host = QStringLiteral("web.vesk.test")});
    ASSERT_TRUE(nginx.start());
    ASSERT_TRUE(nginx.writeFile(QStringLiteral("download/") + test::kInstallerName, body));
    AppInfoChannel host(engine.messenger(), AppInfoSources{.updateDirectory = [this] { return std::optional(m_folder); },
                                                           .systemProxy = {}});

    const AppUpdateOffer offer = test::offerFor({.body = body});
    const AppUpdateProgress progress = download(offer);
    EXPECT_EQ(progress.state, QStringLiteral("ready"));
    EXPECT_EQ(progress.downloadedBytes, body.size());
    EXPECT_EQ(runtime->installerPath(), installerPath());
    EXPECT_EQ(filesInFolder(), QStringList{test::kInstallerName});
    EXPECT_EQ(contents(installerPath()), body);
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(installerPath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The host verifies name, place, size and digest, and only then says it
    // cannot run a Windows installer here; the user reads that in Russian.
    const AppUpdateProgress installed = blockingWait(bridge->installUpdate(offer));
    EXPECT_EQ(installed.state, QStringLiteral("failed"));
    EXPECT_EQ(installed.message,
              u"В этой системе VESK обновляется через собственный пакет приложения, а не через установщик.");
    EXPECT_EQ(runtime->progress(), installed);

    // A file changed after our check is refused by the host's own check.
    const AppUpdateProgress again = download(offer);
    ASSERT_EQ(again.state, QStringLiteral("ready"));
    QByteArray tampered = body;
    tampered[10] = static_cast<char>(tampered[10] ^ 1);
    write(installerPath(), tampered);
    const AppUpdateProgress refused = blockingWait(bridge->installUpdate(offer));
    EXPECT_EQ(refused.message, QStringLiteral("Installer integrity verification failed"));
}

class UpdateRuntimeMisbehaviourTest : public UpdateRuntimeTest {
protected:
    void SetUp() override
    {
        UpdateRuntimeTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
    }
    void TearDown() override
    {
        service.releaseHeld();
        UpdateRuntimeTest::TearDown();
    }

    FakeService service{FakeService::Options{.host = QStringLiteral("web.vesk.test")}};
    const QString path = QStringLiteral("/download/") + test::kInstallerName;
    const QByteArray body = test::installerBytes(200'000);
};

struct MisbehaviourCase {
    const char* name;
    std::function<ScriptedResponse(const QByteArray& body)> answer;
};

TEST_F(UpdateRuntimeMisbehaviourTest, EveryUnverifiedAnswerFailsAndLeavesNoFileButTheOlderInstaller)
{
    const MisbehaviourCase cases[] = {
        {"content length one byte more", [](const QByteArray& b) { return ScriptedResponse::wrongLength(b, b.size() + 1); }},
        {"content length one byte less", [](const QByteArray& b) { return ScriptedResponse::wrongLength(b, b.size() - 1); }},
        {"redirect", [](const QByteArray&) {
             return ScriptedResponse::redirect(302, "https://web.vesk.test/elsewhere/vesk-2.1.0+170-windows-x64-setup.exe");
         }},
        {"not found", [](const QByteArray&) { return ScriptedResponse::text(404, "no"); }},
        {"another digest", [](const QByteArray& b) { return ScriptedResponse::text(200, test::installerBytes(b.size(), 'k')); }},
        {"one byte longer than declared",
         [](const QByteArray& b) { return ScriptedResponse::wrongLength(QByteArray("X") + b, b.size()); }},
        {"chunked without a length", [](const QByteArray& b) {
             ScriptedResponse r = ScriptedResponse::text(200, b);
             r.chunked = true;
             return r;
         }},
        {"cut mid body", [](const QByteArray& b) { return ScriptedResponse::cutMidBody(b, b.size() / 2); }},
    };
    const QByteArray older = QByteArray("older verified installer");
    write(installerPath(), older);
    const AppUpdateOffer offer = test::offerFor({.body = body});
    for (const MisbehaviourCase& c : cases) {
        service.on("GET", path, c.answer(body));
        const AppUpdateProgress progress = download(offer);
        EXPECT_EQ(progress.state, QStringLiteral("failed")) << c.name;
        EXPECT_EQ(progress.message, kFailed) << c.name;
        EXPECT_EQ(progress.downloadedBytes, 0) << c.name;
        EXPECT_TRUE(runtime->installerPath().isEmpty()) << c.name;
        EXPECT_EQ(filesInFolder(), QStringList{test::kInstallerName}) << c.name;
        EXPECT_EQ(contents(installerPath()), older) << c.name;
    }
    // Redirects are never followed.
    EXPECT_TRUE(service.requestsTo(QStringLiteral("/elsewhere/") + test::kInstallerName).isEmpty());
}

TEST_F(UpdateRuntimeMisbehaviourTest, StallOf45SecondsBetweenChunksFails)
{
    ScriptedResponse stalled = ScriptedResponse::text(200, body);
    stalled.hold = ScriptedResponse::Hold::InBody;
    stalled.holdAfterBytes = 50'000;
    service.on("GET", path, stalled);
    const AppUpdateOffer offer = test::offerFor({.body = body});
    EXPECT_TRUE(blockingWait(runtime->start(offer)).active());
    ASSERT_TRUE(test::waitUntil([&] { return runtime->progress().downloadedBytes == 50'000; }));
    EXPECT_EQ(runtime->progress().state, QStringLiteral("downloading"));
    EXPECT_EQ(filesInFolder(), QStringList{test::kInstallerName + QStringLiteral(".partial")});

    clock.advance(WindowsUpdateRuntime::kChunkTimeoutMicros - 1);
    EXPECT_TRUE(runtime->isDownloading());
    clock.advance(1);
    ASSERT_TRUE(test::waitUntil([&] { return !runtime->isDownloading(); }));
    EXPECT_EQ(runtime->progress().state, QStringLiteral("failed"));
    EXPECT_EQ(runtime->progress().message, kFailed);
    EXPECT_TRUE(filesInFolder().isEmpty());
}

TEST_F(UpdateRuntimeMisbehaviourTest, NoResponseHeadWithin20SecondsFails)
{
    service.on("GET", path, ScriptedResponse::held(ScriptedResponse::text(200, body)));
    const AppUpdateOffer offer = test::offerFor({.body = body});
    (void)blockingWait(runtime->start(offer));
    ASSERT_TRUE(service.waitForHeld(1));
    clock.advance(WindowsUpdateRuntime::kHeadTimeoutMicros);
    ASSERT_TRUE(test::waitUntil([&] { return !runtime->isDownloading(); }));
    EXPECT_EQ(runtime->progress().message, kFailed);
    EXPECT_TRUE(filesInFolder().isEmpty());
}

TEST_F(UpdateRuntimeMisbehaviourTest, SameOfferJoinsAnotherIsRefusedAndInstallWaitsForTheDownload)
{
    service.on("GET", path, ScriptedResponse::held(ScriptedResponse::text(200, body)));
    const AppUpdateOffer offer = test::offerFor({.body = body});
    const QByteArray otherBody = test::installerBytes(10, 'q');
    const AppUpdateOffer other = test::offerFor({.body = otherBody, .url = test::installerUrl(QStringLiteral("vesk-2.2.0+180-windows-x64-setup.exe")),
                                                 .latestBuild = 180, .latestVersion = QStringLiteral("2.2.0")});
    EXPECT_TRUE(blockingWait(runtime->start(offer)).active());
    ASSERT_TRUE(service.waitForHeld(1));
    const AppUpdateProgress running = runtime->progress();
    EXPECT_EQ(blockingWait(runtime->start(offer)), running);

    const AppUpdateProgress refused = blockingWait(runtime->start(other));
    EXPECT_EQ(refused.state, QStringLiteral("failed"));
    EXPECT_EQ(refused.message, QStringLiteral("Дождитесь завершения текущей загрузки."));
    EXPECT_EQ(runtime->progress(), running);
    EXPECT_EQ(runtime->activeKey(), offer.promptKey());

    const AppUpdateProgress early = blockingWait(bridge->installUpdate(offer));
    EXPECT_EQ(early.message, QStringLiteral("Сначала дождитесь окончания загрузки обновления."));
    EXPECT_EQ(runtime->progress(), running);

    service.releaseHeld();
    blockingWait(runtime->whenDownloadEnds());
    EXPECT_EQ(runtime->progress().state, QStringLiteral("ready"));
    EXPECT_EQ(service.requestsTo(path).size(), 1);
    // The other offer's path stays refused even once the first is ready.
    EXPECT_FALSE(runtime->beginInstall(other).has_value());
    ASSERT_TRUE(runtime->beginInstall(offer).has_value());
    EXPECT_EQ(runtime->progress().state, QStringLiteral("installing"));
}

TEST(UpdateRuntimeWithoutFolder, RefusesToDownload)
{
    auto runtime = WindowsUpdateRuntime::create();
    runtime->configure(QStringLiteral("   "));
    const AppUpdateProgress answer = blockingWait(runtime->start(test::offerFor({.body = QByteArray("x")})));
    EXPECT_EQ(answer.state, QStringLiteral("failed"));
    EXPECT_EQ(answer.message, QStringLiteral("Безопасная загрузка обновления недоступна."));
    EXPECT_EQ(runtime->progress().state, QStringLiteral("idle"));
    EXPECT_FALSE(runtime->isDownloading());
}

} // namespace
} // namespace vesk
