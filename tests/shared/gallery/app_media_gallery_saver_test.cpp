// The gallery's save flow end to end: pictures from nginx through the public
// media cache, scoped videos from the fake service, the host's real media
// export channel saving into a private Downloads/Vesk.
#include "shared/gallery/app_media_gallery_saver.h"

#include "core/media/cache/media_runtime.h"
#include "core/state/app_state.h"
#include "core/state/app_state_services.h"
#include "core/storage/in_memory_preferences_store.h"
#include "core/storage/in_memory_secure_store.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/clock.h"
#include "core/util/files/private_temporary_root.h"
#include "desktop/media_export_channel.h"
#include "engine/binary_messenger.h"
#include "shared/gallery/app_media_gallery_page_state.h"
#include "shared/snack/app_snack_bars.h"
#include "shared/testing/fake_ui_host.h"
#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"
#include "tests/support/nginx_peer.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

using namespace Qt::StringLiterals;

constexpr qint64 kNowMs = 1'800'000'000'123;
const QString kVideoPath = u"/api/content-media/posts/0f8fad5b-d9cb-469f-a165-70867728950e/media/"
                           u"7c9e6679-7425-40de-944b-e07fc1f90ae7/video/"_s;
const QString kScopedVideo = u"https://api.vesk.test"_s + kVideoPath;
const QByteArray kPictureBytes = QByteArray("picture bytes ") + QByteArray(4000, 'p');

PostMediaItem videoItem(const QString& url)
{
    PostMediaItem::Fields fields;
    fields.id = u"m1"_s;
    fields.mediaType = u"video"_s;
    fields.videoUrl = url;
    fields.posterUrl = u"https://media.vesk.test/p/poster.jpg"_s;
    return PostMediaItem(fields);
}

// A private Downloads, a media cache and temporary root of the test, the
// host channel on the runtime's messenger and one gallery page to save from.
class GallerySaverTest : public testing::Test {
protected:
    void SetUp() override
    {
        VESK_REQUIRE_ISOLATED_NETWORK();
        ASSERT_TRUE(dir.isValid());
        downloads = dir.filePath(u"Downloads"_s);
        ASSERT_TRUE(QDir().mkpath(downloads));
        QString error;
        ASSERT_TRUE(media.start(&error)) << error.toStdString();
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();

        AppStateServices services;
        services.preferences = std::make_shared<InMemoryPreferencesStore>();
        services.secureStore = std::make_shared<InMemorySecureStore>();
        services.api.baseUrl = u"https://api.vesk.test/api"_s;
        services.timers = timers;
        services.clock = &clock;
        state = std::make_unique<AppState>(std::move(services));
        state->setSessionCredentials(u"token-a"_s, u"Token"_s, u"session-1"_s);

        MediaRuntime::Options options;
        options.secureStore = std::make_shared<InMemorySecureStore>();
        options.timers = timers.get();
        options.clock = &clock;
        options.base = dir.filePath(u"cache"_s);
        options.messenger = &messenger;
        runtime = std::make_unique<MediaRuntime>(std::move(options));
        ASSERT_NE(runtime->deviceMediaExporter(), nullptr);
        host = std::make_unique<MediaExportChannel>(messenger, MediaExportSources{
                                                                   .downloadsFolder = [this] { return downloads; },
                                                                   .openFile = [](const QString&) { return false; },
                                                               });
        const std::optional<QString> root = runtime->mediaCache().rootFolder();
        ASSERT_TRUE(root.has_value());
        cacheRoot = *root;
        const std::optional<QString> temporary = privateTemporaryRoot();
        ASSERT_TRUE(temporary.has_value());
        temporaryRoot = *temporary;
    }

    void open(const QStringList& urls, QList<std::optional<PostMediaItem>> items = {})
    {
        page = std::make_unique<AppMediaGalleryPageState>();
        page->setUrls(urls);
        QVariantList videoAt;
        for (const auto& item : items) {
            videoAt.append(item && item->isVideo());
        }
        page->setVideoAt(videoAt);
        saver = std::make_unique<AppMediaGallerySaver>(
            AppMediaGallerySaverServices{.state = state.get(), .media = runtime.get(), .host = &ui, .clock = &clock},
            std::move(items));
    }

    // Saves the current page and waits for the answer.
    bool saveAndWait()
    {
        if (!saver->save(page.get())) {
            return false;
        }
        EXPECT_TRUE(waitUntil([this] { return !saver->running(); }, std::chrono::seconds(60)));
        return true;
    }

    // "{cache}", "{tmp}" and "{outside}": the media cache's folder, the
    // private temporary root and a folder of the test that is neither.
    [[nodiscard]] QString expand(const char* text) const
    {
        QString value = QString::fromUtf8(text);
        value.replace(u"{cache}"_s, cacheRoot);
        value.replace(u"{tmp}"_s, temporaryRoot);
        value.replace(u"{outside}"_s, dir.filePath(u"outside"_s));
        return value;
    }
    void writeLocal(const QString& path) const
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kPictureBytes);
    }

    [[nodiscard]] QString vesk() const { return QDir(downloads).filePath(u"Vesk"_s); }
    [[nodiscard]] QStringList savedFiles() const { return QDir(vesk()).entryList(QDir::Files | QDir::Hidden); }
    [[nodiscard]] QString snack() { return ui.snackBars()->showing() ? ui.snackBars()->text() : QString(); }
    [[nodiscard]] QByteArray savedBytes(const QString& name) const
    {
        QFile file(QDir(vesk()).filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir dir;
    QString downloads;
    QString cacheRoot;
    QString temporaryRoot;
    NginxPeer media{NginxPeer::Options{.host = u"media.vesk.test"_s}};
    FakeService service;
    FakeClock clock{Instant::fromMillis(kNowMs)};
    std::shared_ptr<FakeTimerSource> timers = std::make_shared<FakeTimerSource>(clock);
    std::unique_ptr<AppState> state;
    BinaryMessenger messenger;
    std::unique_ptr<MediaRuntime> runtime;
    std::unique_ptr<MediaExportChannel> host;
    FakeUiHost ui;
    std::unique_ptr<AppMediaGalleryPageState> page;
    std::unique_ptr<AppMediaGallerySaver> saver;
};

// One picture reference (placeholders as in expand); a local file is
// written first where `localFile` says.
struct PictureCase {
    const char* name;
    const char* reference;
    const char* served;    // a path nginx serves the picture at, or ""
    const char* localFile; // a local file to write first, or ""
    const char* savedName; // "" when nothing may be saved
    const char* mime;
    const char* linkAt = ""; // a link to the local file made here, or ""
};

class GallerySavesPictures : public GallerySaverTest, public testing::WithParamInterface<PictureCase> {};

TEST_P(GallerySavesPictures, NamesTypesAndRefusesAsTheRulesSay)
{
    const PictureCase& c = GetParam();
    if (*c.served) {
        ASSERT_TRUE(media.writeFile(QString::fromUtf8(c.served), kPictureBytes));
    }
    if (*c.localFile) {
        writeLocal(expand(c.localFile));
    }
    if (*c.linkAt) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(expand(c.linkAt)).absolutePath()));
        ASSERT_TRUE(QFile::link(expand(c.localFile), expand(c.linkAt)));
    }
    open({u"https://media.vesk.test/p/first.jpg"_s, expand(c.reference)});
    page->setCurrentIndex(1);
    QSignalSpy finished(saver.get(), &AppMediaGallerySaver::finished);

    ASSERT_TRUE(saveAndWait());
    EXPECT_FALSE(page->saving()) << "the entry is available again";
    ASSERT_EQ(finished.size(), 1);
    const QString savedName = QString::fromUtf8(c.savedName);
    if (savedName.isEmpty()) {
        EXPECT_FALSE(finished.first().first().toBool());
        EXPECT_EQ(snack(), u"Не удалось сохранить файл"_s);
        EXPECT_TRUE(savedFiles().isEmpty()) << savedFiles().join(u' ').toStdString();
        return;
    }
    EXPECT_TRUE(finished.first().first().toBool());
    EXPECT_EQ(snack(), u"Сохранено в «Downloads\\Vesk»: "_s + savedName);
    EXPECT_EQ(savedFiles(), QStringList{savedName});
    EXPECT_EQ(savedBytes(savedName), kPictureBytes);
    // The host's answer carries the type the rules chose.
    ASSERT_TRUE(saver->lastSaved().has_value());
    EXPECT_EQ(saver->lastSaved()->mime, QString::fromUtf8(c.mime));
    EXPECT_EQ(saver->lastSaved()->name, savedName);
}

INSTANTIATE_TEST_SUITE_P(Table, GallerySavesPictures,
    testing::Values(
        PictureCase{"NoDotInTheLastSegment", "https://media.vesk.test/p/photo-1", "p/photo-1", "",
                    "vesk-media-1800000000123.jpg", "image/jpeg"},
        PictureCase{"WebpKeepsItsType", "https://media.vesk.test/p/%D0%BB%D0%B5%D1%81.webp",
                    "p/лес.webp", "", "лес.webp", "image/webp"},
        PictureCase{"QueryIsNoPartOfTheName", "  https://media.vesk.test/p/sea.PNG?size=large ", "p/sea.PNG", "",
                    "sea.PNG", "image/png"},
        PictureCase{"HeifIsHeic", "https://media.vesk.test/p/cat.heif", "p/cat.heif", "", "cat.heif", "image/heic"},
        PictureCase{"MissingOnTheServer", "https://media.vesk.test/p/gone.jpg", "", "", "", ""},
        PictureCase{"UntrustedHostIsNeverFetched", "https://elsewhere.example/p/a.jpg", "", "", "", ""},
        PictureCase{"BarePathOutsideOurFolders", "{outside}/id_ed25519", "", "{outside}/id_ed25519", "", ""},
        PictureCase{"FileUriOutsideOurFolders", "file://{outside}/secret.jpg", "", "{outside}/secret.jpg", "", ""},
        PictureCase{"LinkInTheMediaCacheToAFileOutside", "{cache}/seed/beach.jpg", "", "{outside}/id_ed25519", "",
                    "", "{cache}/seed/beach.jpg"},
        PictureCase{"BarePathInsideTheMediaCache", "{cache}/seed/beach.jpg", "", "{cache}/seed/beach.jpg",
                    "beach.jpg", "image/jpeg"},
        PictureCase{"FileUriInsideTheMediaCache", "file://{cache}/seed/gif-1.gif", "", "{cache}/seed/gif-1.gif",
                    "gif-1.gif", "image/gif"},
        PictureCase{"InsideThePrivateTemporaryRoot", "{tmp}/gallery-test/shot.png", "",
                    "{tmp}/gallery-test/shot.png", "shot.png", "image/png"}),
    [](const testing::TestParamInfo<PictureCase>& info) { return std::string(info.param.name); });

// A picture on a scoped content-media route is fetched whole with the
// account's authorisation and named by its type, not by the save rules.
TEST_F(GallerySaverTest, AScopedPictureComesWithTheAccount)
{
    const QString imagePath = u"/api/content-media/posts/0f8fad5b-d9cb-469f-a165-70867728950e/media/"
                              u"7c9e6679-7425-40de-944b-e07fc1f90a01/image/"_s;
    service.on("GET", imagePath, ScriptedResponse::text(200, kPictureBytes, "image/png"));
    open({u"https://api.vesk.test"_s + imagePath + u"?rendition=display"_s});

    ASSERT_TRUE(saveAndWait());
    ASSERT_TRUE(saver->lastSaved().has_value()) << snack().toStdString();
    EXPECT_EQ(saver->lastSaved()->name, u"vesk-photo-1800000000123.png"_s);
    EXPECT_EQ(snack(), u"Сохранено в «Downloads\\Vesk»: vesk-photo-1800000000123.png"_s);
    EXPECT_EQ(savedBytes(u"vesk-photo-1800000000123.png"_s), kPictureBytes);
    ASSERT_EQ(service.requestsTo(imagePath).size(), 1);
    EXPECT_EQ(service.requestsTo(imagePath).first().headers.value("authorization"), "Token token-a");
    EXPECT_FALSE(page->saving());
}

// A video page saves its item's video, never the poster the page shows,
// as "video/mp4": a scoped source the service sends as an octet stream is
// kept only on that word.
struct VideoCase {
    const char* name;
    const char* videoUrl;
    int scopedStatus;       // the service's answer for the scoped video, 0: not asked
    const char* served;     // a path nginx serves a clip at, or ""
    const char* savedName;  // "" when nothing is saved
    const char* snack;      // the failure text when nothing is saved
};

class GallerySavesVideos : public GallerySaverTest, public testing::WithParamInterface<VideoCase> {};

TEST_P(GallerySavesVideos, SavesTheVideoSourceAsMp4)
{
    const VideoCase& c = GetParam();
    const QByteArray clip = QByteArray("mp4 bytes ") + QByteArray(3000, 'v');
    if (c.scopedStatus != 0) {
        service.on("GET", kVideoPath, ScriptedResponse::text(c.scopedStatus, clip, "application/octet-stream"));
    }
    if (*c.served) {
        ASSERT_TRUE(media.writeFile(QString::fromUtf8(c.served), clip));
    }
    ASSERT_TRUE(media.writeFile(u"p/poster.jpg"_s, kPictureBytes));
    const QString url = expand(c.videoUrl);
    if (url.startsWith(u"file:"_s)) {
        writeLocal(QUrl(url).toLocalFile());
    }
    open({u"https://media.vesk.test/p/poster.jpg"_s}, {videoItem(url)});

    ASSERT_TRUE(saveAndWait());
    EXPECT_FALSE(page->saving());
    const QString savedName = QString::fromUtf8(c.savedName);
    if (savedName.isEmpty()) {
        EXPECT_EQ(snack(), QString::fromUtf8(c.snack));
        EXPECT_FALSE(saver->lastSaved().has_value());
        EXPECT_TRUE(savedFiles().isEmpty()) << savedFiles().join(u' ').toStdString();
        return;
    }
    ASSERT_TRUE(saver->lastSaved().has_value());
    EXPECT_EQ(saver->lastSaved()->mime, u"video/mp4"_s);
    EXPECT_EQ(snack(), u"Сохранено в «Downloads\\Vesk»: "_s + savedName);
    EXPECT_EQ(savedFiles(), QStringList{savedName});
    EXPECT_EQ(savedBytes(savedName), clip);
    if (c.scopedStatus != 0) {
        ASSERT_EQ(service.requestsTo(kVideoPath).size(), 1);
        EXPECT_EQ(service.requestsTo(kVideoPath).first().headers.value("authorization"), "Token token-a");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, GallerySavesVideos,
    testing::Values(
        VideoCase{"ScopedOctetStream", "https://api.vesk.test/api/content-media/posts/0f8fad5b-d9cb-469f-a165-"
                                       "70867728950e/media/7c9e6679-7425-40de-944b-e07fc1f90ae7/video/",
                  200, "", "vesk-video.mp4", ""},
        VideoCase{"PublicClipThroughTheCache", "https://media.vesk.test/v/clip-3.mp4", 0, "v/clip-3.mp4",
                  "clip-3.mp4", ""},
        VideoCase{"ScopedServerError", "https://api.vesk.test/api/content-media/posts/0f8fad5b-d9cb-469f-a165-"
                                       "70867728950e/media/7c9e6679-7425-40de-944b-e07fc1f90ae7/video/",
                  500, "", "", "Не удалось сохранить файл"},
        VideoCase{"PublicClipMissing", "https://media.vesk.test/v/gone.mp4", 0, "", "", "Не удалось сохранить видео"},
        VideoCase{"WithoutUrl", "", 0, "", "", "Не удалось сохранить видео"},
        VideoCase{"FileUriOutsideOurFolders", "file://{outside}/clip.mp4", 0, "", "", "Не удалось сохранить видео"}),
    [](const testing::TestParamInfo<VideoCase>& info) { return std::string(info.param.name); });

TEST_F(GallerySaverTest, OneSaveAtATime)
{
    service.on("GET", kVideoPath, ScriptedResponse::held(ScriptedResponse::text(200, "mp4 bytes", "video/mp4")));
    open({u"https://media.vesk.test/p/poster.jpg"_s}, {videoItem(kScopedVideo)});
    ASSERT_TRUE(saver->save(page.get()));
    ASSERT_TRUE(service.waitForHeld(1));
    EXPECT_TRUE(page->saving());
    EXPECT_FALSE(saver->save(page.get())) << "refused while one runs";
    EXPECT_FALSE(page->beginSave()) << "the entry is disabled";

    service.releaseHeld();
    ASSERT_TRUE(waitUntil([this] { return !saver->running(); }, std::chrono::seconds(60)));
    EXPECT_FALSE(page->saving());
    EXPECT_EQ(service.requestsTo(kVideoPath).size(), 1);
    EXPECT_EQ(savedFiles(), QStringList{u"vesk-video.mp4"_s});
    EXPECT_EQ(snack(), u"Сохранено в «Downloads\\Vesk»: vesk-video.mp4"_s);
}

TEST_F(GallerySaverTest, APageGoneByTheAnswerHearsNothing)
{
    service.on("GET", kVideoPath, ScriptedResponse::held(ScriptedResponse::text(200, "mp4 bytes", "video/mp4")));
    open({u"https://media.vesk.test/p/poster.jpg"_s}, {videoItem(kScopedVideo)});
    QSignalSpy finished(saver.get(), &AppMediaGallerySaver::finished);
    ASSERT_TRUE(saver->save(page.get()));
    ASSERT_TRUE(service.waitForHeld(1));
    page.reset();

    service.releaseHeld();
    ASSERT_TRUE(waitUntil([&finished] { return finished.size() == 1; }, std::chrono::seconds(60)));
    EXPECT_FALSE(ui.snackBars()->showing());
}

// Who may start a save: the download entry marks saving before it asks,
// other callers leave that to the saver; a hidden mature item or one the
// caller keeps from saving starts nothing.
struct GuardCase {
    const char* name;
    bool markedByTheEntry;
    bool allowSave;
    bool mature;
    bool revealed;
    bool starts;
};

class GallerySaveGuard : public GallerySaverTest, public testing::WithParamInterface<GuardCase> {};

TEST_P(GallerySaveGuard, StartsOnlyWhenTheItemMayBeSaved)
{
    const GuardCase& c = GetParam();
    const QString local = expand("{cache}/seed/guard.jpg");
    writeLocal(local);
    open({local});
    page->setAllowSave(c.allowSave);
    page->setMatureContent(c.mature);
    if (c.revealed) {
        page->reveal(0);
    }
    if (c.markedByTheEntry) {
        ASSERT_TRUE(page->beginSave());
    }
    EXPECT_EQ(saveAndWait(), c.starts);
    EXPECT_FALSE(page->saving());
    EXPECT_EQ(savedFiles(), c.starts ? QStringList{u"guard.jpg"_s} : QStringList{});
    EXPECT_EQ(snack(), c.starts ? u"Сохранено в «Downloads\\Vesk»: guard.jpg"_s : QString());
}

INSTANTIATE_TEST_SUITE_P(Table, GallerySaveGuard,
    testing::Values(GuardCase{"Plain", false, true, false, false, true},
        GuardCase{"MarkedByTheEntry", true, true, false, false, true},
        GuardCase{"SaveOff", false, false, false, false, false},
        GuardCase{"HiddenMature", false, true, true, false, false},
        GuardCase{"RevealedMature", false, true, true, true, true}),
    [](const testing::TestParamInfo<GuardCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vesk::test
