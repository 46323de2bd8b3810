#include "core/media/playback/content_media_lease.h"
#include "core/models/chat_message.h"
#include "core/state/feeds/feed_images.h"
#include "core/state/feeds/neutral_post_image_disk.h"
#include "core/state/feeds/scoped_image_registry.h"
#include "core/state/chat/neutral_app_state_chat.h"
#include "core/state/media_cache/app_state_music.h"
#include "core/state/media_cache/chat_attachment_storage.h"
#include "core/state/media_cache/media_cache_clearing.h"
#include "core/state/media_cache/public_media_cache.h"
#include "core/util/async/one_shot.h"
#include "tests/support/core/fake_state_host.h"
#include "tests/support/task_probe.h"

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

class RecordingMediaCache final : public PublicMediaCache {
public:
    QCoro::Task<void> clear() override
    {
        ++clears;
        std::optional<OneShot<void>> wait = gate;
        std::exception_ptr fail = failure;
        if (wait) {
            QCoro::Task<void> gated = wait->wait();
            co_await std::move(gated);
        }
        if (fail) {
            std::rethrow_exception(fail);
        }
    }
    QCoro::Task<AppMediaCacheStats> stats() override { co_return figures; }

    int clears = 0;
    std::optional<OneShot<void>> gate;
    std::exception_ptr failure;
    AppMediaCacheStats figures;
};

class RecordingChatStorage final : public ChatAttachmentStorage {
public:
    QCoro::Task<void> clearAccount(QString accountKey) override
    {
        cleared.append(accountKey);
        co_return;
    }
    QCoro::Task<ChatAttachmentCacheStats> stats(QString accountKey) override
    {
        asked.append(accountKey);
        std::optional<OneShot<void>> wait = gate;
        if (wait) {
            QCoro::Task<void> gated = wait->wait();
            co_await std::move(gated);
        }
        co_return figures;
    }

    QStringList cleared;
    QStringList asked;
    std::optional<OneShot<void>> gate;
    ChatAttachmentCacheStats figures;
};

class RecordingDisk final : public NeutralPostImageDisk {
public:
    QCoro::Task<void> clearAccount(QString accountKey) override
    {
        cleared.append(accountKey);
        co_return;
    }
    QStringList cleared;
};

class NoLeases final : public ContentMediaLeaseFactory {
public:
    NoLeases() : ContentMediaLeaseFactory(ContentMediaLeaseServices{}) {}
    std::shared_ptr<ContentMediaLease> openLease(std::function<bool()>) override { return nullptr; }
};

// Local attachments that are gone: the copy loses its payload. Each check
// can be held to let the test change the thread meanwhile.
class CheckingChat final : public NeutralAppStateChat {
public:
    using NeutralAppStateChat::NeutralAppStateChat;
    QCoro::Task<ChatMessage> chatMessageWithExistingLocalAttachments(ChatMessage message) override
    {
        checked.append(message.id());
        std::optional<OneShot<void>> wait = gate;
        if (wait) {
            QCoro::Task<void> gated = wait->wait();
            co_await std::move(gated);
        }
        ChatMessage::Fields fields = message.fields();
        fields.payload = JsonObject();
        fields.text = QStringLiteral("checked");
        co_return ChatMessage(fields);
    }

    QStringList checked;
    std::optional<OneShot<void>> gate;
};

std::shared_ptr<const ChatMessage> message(const QString& id, JsonObject payload = {})
{
    ChatMessage::Fields fields;
    fields.id = id;
    fields.payload = std::move(payload);
    return std::make_shared<const ChatMessage>(ChatMessage(fields));
}

class MediaCacheClearingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.signIn(QStringLiteral("token-a"), makeUser(QStringLiteral("7"), QStringLiteral("me")));
    }

    FakeStateHost host;
    RecordingMediaCache mediaCache;
    RecordingChatStorage chatStorage;
    RecordingDisk disk;
    NoLeases leases;
    CheckingChat chat{host};
    FeedImages feedImages{host, leases, disk, std::make_shared<ScopedImageRegistry>()};
    MediaCacheClearing clearing{host, mediaCache, chatStorage, disk, feedImages, chat};
};

TEST_F(MediaCacheClearingTest, TwoRequestsInQuickSuccessionShareOneClear)
{
    mediaCache.gate.emplace();
    TaskProbe<void> first(clearing.clearMediaCache());
    TaskProbe<void> second(clearing.clearMediaCache());
    EXPECT_TRUE(clearing.isClearing());
    EXPECT_EQ(mediaCache.clears, 1);
    EXPECT_EQ(chatStorage.cleared, QStringList({QStringLiteral("7")}));
    EXPECT_EQ(disk.cleared, QStringList({QStringLiteral("7")}));
    TaskProbe<void> waiting(clearing.waitForManualMediaCacheClear());
    EXPECT_FALSE(first.done() || second.done() || waiting.done());
    mediaCache.gate->complete();
    EXPECT_TRUE(first.done() && second.done() && waiting.done());
    EXPECT_FALSE(clearing.isClearing());
    EXPECT_EQ(host.emits, 1);
    // The next request is a new clear.
    TaskProbe<void> third(clearing.clearMediaCache());
    EXPECT_EQ(mediaCache.clears, 2);
}

TEST_F(MediaCacheClearingTest, SignedOutOnlyThePublicCacheAndTheFeedImagesAreCleared)
{
    host.signOut();
    chat.histories.insert(QStringLiteral("t1"), {message(QStringLiteral("m1"))});
    TaskProbe<void> cleared(clearing.clearMediaCache());
    ASSERT_TRUE(cleared.done());
    EXPECT_TRUE(chatStorage.cleared.isEmpty());
    EXPECT_EQ(disk.cleared, QStringList({QString()}));
    EXPECT_EQ(mediaCache.clears, 1);
    EXPECT_EQ(chat.checked, QStringList({QStringLiteral("m1")}));
    EXPECT_EQ(host.emits, 1);
}

TEST_F(MediaCacheClearingTest, TheWalkSkipsViewOnceMessagesAndNeverOverwritesANewerMessage)
{
    chat.attachmentRetryAfter.insert(QStringLiteral("a1"), 99);
    chat.histories.insert(QStringLiteral("t1"),
                          {message(QStringLiteral("once"), {{QStringLiteral("attachment"), JsonObject{{QStringLiteral("view_once"), QStringLiteral("yes")}}}}),
                           message(QStringLiteral("m1"), {{QStringLiteral("file_url"), QStringLiteral("file:///gone")}}),
                           message(QStringLiteral("m2"), {{QStringLiteral("file_url"), QStringLiteral("file:///gone")}})});
    chat.gate.emplace();
    TaskProbe<void> cleared(clearing.clearMediaCache());
    EXPECT_TRUE(chat.attachmentRetryAfter.isEmpty());
    ASSERT_EQ(chat.checked, QStringList({QStringLiteral("m1")}));
    // Newer data for m1 arrives while its copy is being made.
    ChatMessage::Fields newer = chat.histories[QStringLiteral("t1")][1]->fields();
    newer.text = QStringLiteral("newer");
    chat.histories[QStringLiteral("t1")][1] = std::make_shared<const ChatMessage>(ChatMessage(newer));
    OneShot<void> firstGate = *chat.gate;
    chat.gate.reset();
    firstGate.complete();
    ASSERT_TRUE(cleared.done());
    const auto& thread = chat.histories[QStringLiteral("t1")];
    EXPECT_EQ(thread[0]->text(), QString());              // view once: untouched
    EXPECT_FALSE(thread[0]->payload().isEmpty());
    EXPECT_EQ(thread[1]->text(), QStringLiteral("newer")); // replaced meanwhile: kept
    EXPECT_EQ(thread[2]->text(), QStringLiteral("checked"));
    EXPECT_TRUE(thread[2]->payload().isEmpty());
}

TEST_F(MediaCacheClearingTest, AFailedCacheClearReachesTheCallerAfterTheWalkAndThePublication)
{
    mediaCache.failure = std::make_exception_ptr(StateError(QStringLiteral("Some cached media files are still in use")));
    chat.histories.insert(QStringLiteral("t1"), {message(QStringLiteral("m1"))});
    TaskProbe<void> cleared(clearing.clearMediaCache());
    ASSERT_TRUE(cleared.done());
    EXPECT_EQ(cleared.errorText(), QStringLiteral("Bad state: Some cached media files are still in use"));
    EXPECT_EQ(chat.checked.size(), 1);
    EXPECT_EQ(host.emits, 1);
    EXPECT_EQ(disk.cleared.size(), 1);
    TaskProbe<void> waiting(clearing.waitForManualMediaCacheClear());
    EXPECT_TRUE(waiting.done() && !waiting.failed());
}

TEST_F(MediaCacheClearingTest, AnAccountChangeDuringTheClearEndsTheWalkAndSuppressesThePublication)
{
    chat.histories.insert(QStringLiteral("t1"), {message(QStringLiteral("m1")), message(QStringLiteral("m2"))});
    chat.gate.emplace();
    TaskProbe<void> cleared(clearing.clearMediaCache());
    ASSERT_EQ(chat.checked.size(), 1);
    host.signIn(QStringLiteral("token-b"), makeUser(QStringLiteral("8"), QStringLiteral("other")));
    chat.gate->complete();
    ASSERT_TRUE(cleared.done());
    EXPECT_EQ(chat.checked.size(), 1);
    EXPECT_EQ(chat.histories[QStringLiteral("t1")][0]->text(), QString());
    EXPECT_EQ(host.emits, 0);
    // The old account's caches were cleared all the same.
    EXPECT_EQ(chatStorage.cleared, QStringList({QStringLiteral("7")}));
}

TEST_F(MediaCacheClearingTest, StatisticsCountChatBytesInTheTotalAndInOtherBytes)
{
    mediaCache.figures = {100, 60, 30, 10, 5};
    chatStorage.figures = {20, 7, 3};
    TaskProbe<AppMediaCacheStats> stats(clearing.mediaCacheStats());
    ASSERT_TRUE(stats.done());
    EXPECT_EQ(stats.value(), (AppMediaCacheStats{127, 60, 30, 37, 8}));
    EXPECT_EQ(chatStorage.asked, QStringList({QStringLiteral("7")}));

    host.signOut();
    TaskProbe<AppMediaCacheStats> signedOut(clearing.mediaCacheStats());
    ASSERT_TRUE(signedOut.done());
    EXPECT_EQ(signedOut.value(), mediaCache.figures);
    EXPECT_EQ(chatStorage.asked.size(), 1);
}

TEST_F(MediaCacheClearingTest, StatisticsGatheredAcrossAnAccountChangeFail)
{
    chatStorage.gate.emplace();
    TaskProbe<AppMediaCacheStats> stats(clearing.mediaCacheStats());
    host.signIn(QStringLiteral("token-b"), makeUser(QStringLiteral("8"), QStringLiteral("other")));
    chatStorage.gate->complete();
    ASSERT_TRUE(stats.done());
    EXPECT_EQ(stats.errorText(), QStringLiteral("Bad state: cache_account_changed"));
}

TEST_F(MediaCacheClearingTest, TheMusicLikeToggleDoesNothing)
{
    AppStateMusic music;
    TaskProbe<void> toggled(music.toggleMusicTrackLike(MusicTrack()));
    EXPECT_TRUE(toggled.done() && !toggled.failed());
    EXPECT_EQ(host.emits + host.notifications, 0);
}

} // namespace
} // namespace vesk::test
