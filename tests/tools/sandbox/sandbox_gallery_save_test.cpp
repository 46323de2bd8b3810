#include "tests/tools/sandbox/sandbox_fixture.h"

#include "core/media/cache/media_runtime.h"
#include "core/models/creator_channel_post_item.h"
#include "core/state/app_state.h"
#include "core/state/content/content_part.h"
#include "core/state/vesks/app_state_vesks.h"
#include "core/storage/in_memory_secure_store.h"
#include "desktop/media_export_channel.h"
#include "engine/binary_messenger.h"
#include "shared/gallery/app_media_gallery_page_state.h"
#include "shared/gallery/app_media_gallery_saver.h"
#include "shared/snack/app_snack_bars.h"
#include "shared/testing/fake_ui_host.h"
#include "tests/support/task_probe.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QFile>

namespace vesk::test {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// The gallery saves what the sandbox seeds: a post's picture from the media
// host and a channel release's clip from the CDN, through the public media
// cache and the host's media export channel, with the signed-in state.
TEST_F(SandboxTest, TheGallerySavesTheDemoPicturesAndClips)
{
    sandbox::SandboxService::Options options = sandboxOptions();
    options.makeMedia = true;
    startSandbox(std::move(options));
    startClient();
    ASSERT_TRUE(waitHome(RootHome::EmailAuth));
    ASSERT_TRUE(signInByCode(u"anna@vesk.sandbox.test"_s)) << state().authMessage().toStdString();
    ASSERT_TRUE(waitHome(RootHome::Shell));
    ContentPart content(state(), state().vesks());
    ASSERT_TRUE(TaskProbe<void>(content.loadFeed()).wait());
    ASSERT_TRUE(TaskProbe<void>(content.loadChannelPosts()).wait());
    ASSERT_FALSE(content.posts().isEmpty());
    ASSERT_FALSE(content.posts()[0].mediaUrls().isEmpty());
    ASSERT_FALSE(content.channelPosts().isEmpty());
    const QString picture = content.posts()[0].mediaUrls().first();
    const QString clip = content.channelPosts()[0].videoUrl();
    ASSERT_FALSE(picture.isEmpty());

    QTemporaryDir folders;
    ASSERT_TRUE(folders.isValid());
    const QString downloads = folders.filePath(u"Downloads"_s);
    BinaryMessenger messenger;
    MediaExportChannel host(messenger, {.downloadsFolder = [&] { return downloads; },
                                        .openFile = [](const QString&) { return false; }});
    MediaRuntime::Options media;
    media.secureStore = std::make_shared<InMemorySecureStore>();
    media.timers = root->timers.get();
    media.clock = &root->clock;
    media.base = folders.filePath(u"cache"_s);
    media.messenger = &messenger;
    MediaRuntime runtime(std::move(media));
    FakeUiHost ui;

    PostMediaItem::Fields video;
    video.mediaType = u"video"_s;
    video.videoUrl = clip;
    AppMediaGalleryPageState page;
    // The video page shows the picture as its poster.
    page.setUrls({picture, picture});
    page.setVideoAt({false, true});
    AppMediaGallerySaver saver({.state = &state(), .media = &runtime, .host = &ui},
                               {std::nullopt, PostMediaItem(video)});

    const QString vesk = QDir(downloads).filePath(u"Vesk"_s);
    struct Expected {
        int page;
        QString name;
        int offset; // where the file's signature lies
        QByteArray magic;
    };
    for (const Expected& expected : {Expected{0, picture.section(u'/', -1), 0, QByteArray("\xff\xd8")},
                                     Expected{1, clip.section(u'/', -1), 4, QByteArray("ftypisom")}}) {
        page.setCurrentIndex(expected.page);
        ASSERT_TRUE(saver.save(&page)) << expected.page;
        ASSERT_TRUE(waitUntil([&] { return !saver.running(); }, 60s));
        ASSERT_TRUE(saver.lastSaved().has_value()) << ui.snackBars()->text().toStdString();
        EXPECT_EQ(saver.lastSaved()->name, expected.name);
        EXPECT_EQ(ui.snackBars()->text(), u"Сохранено в «Downloads\\Vesk»: "_s + expected.name);
        QFile saved(QDir(vesk).filePath(expected.name));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.read(12).mid(expected.offset, expected.magic.size()), expected.magic) << expected.page;
    }
    EXPECT_EQ(saver.lastSaved()->mime, u"video/mp4"_s);
}

} // namespace
} // namespace vesk::test
