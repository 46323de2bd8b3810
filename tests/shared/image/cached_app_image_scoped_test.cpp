// The image view's scoped road: account media read through a lease of the
// signed-in account over a real state and the fake service, served from
// memory by the views' provider or from the feed-image store by the scoped
// provider, and nothing of an account left once it signs out.
#include "core/media/playback/content_media_lease.h"
#include "core/state/app_state.h"
#include "core/state/app_state_services.h"
#include "core/state/feeds/feed_image_buffer.h"
#include "core/state/feeds/feed_images.h"
#include "core/state/feeds/scoped_feed_image_provider.h"
#include "core/state/feeds/scoped_image_registry.h"
#include "core/state/feeds/scoped_post_image.h"
#include "core/state/parts/account_parts.h"
#include "core/storage/in_memory_preferences_store.h"
#include "core/storage/in_memory_secure_store.h"
#include "core/util/async/async_runtime.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/async/manual_frame_clock.h"
#include "core/util/async/one_shot.h"
#include "core/util/clock.h"
#include "shared/image/app_image_provider.h"
#include "shared/image/cached_app_image_state.h"
#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"
#include "tests/support/wait_until.h"

#include <QBuffer>
#include <QImage>
#include <QQmlEngine>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using namespace Qt::StringLiterals;
using View = CachedAppImageState::View;
using test::RecordedRequest;
using test::ScriptedResponse;

const QString kApi = u"https://api.vesk.test"_s;
const QString kAvatar = u"/api/content-media/users/42/avatar/"_s;
const QString kStory = u"/api/content-media/stories/0f8fad5b-d9cb-469f-a165-70867728950e/image/"_s;
const QString kPost =
    u"/api/content-media/posts/0f8fad5b-d9cb-469f-a165-70867728950e/media/7c9e6679-7425-40de-944b-e07fc1f90ae7/image/"_s;

QByteArray png(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0xE0, 0x40, 0x40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool allZeros(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == '\0'; });
}

// A lease whose image answer the test gives, even after its account is
// gone, as a read that had just finished would give it.
class HeldImageLease final : public ContentMediaLease {
public:
    explicit HeldImageLease(Predicate current)
        : ContentMediaLease(ContentMediaLeaseServices{}, Options{std::move(current)})
    {
    }

    QCoro::Task<QByteArray> imageBytes(QUrl uri) override
    {
        asked.append(uri);
        const OneShot<std::shared_ptr<QByteArray>> answer = reply;
        QCoro::Task<std::shared_ptr<QByteArray>> waiting = answer.wait();
        const std::shared_ptr<QByteArray> held = co_await std::move(waiting);
        // Handed over whole: the caller holds the only copy.
        QByteArray bytes = std::move(*held);
        co_return bytes;
    }

    QList<QUrl> asked;
    OneShot<std::shared_ptr<QByteArray>> reply;
};

class CachedImageScopedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VESK_REQUIRE_ISOLATED_NETWORK();
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        AppStateServices services;
        services.preferences = std::make_shared<InMemoryPreferencesStore>();
        services.secureStore = std::make_shared<InMemorySecureStore>();
        services.api.baseUrl = kApi + u"/api"_s;
        services.timers = timers;
        services.clock = &clock;
        state = std::make_unique<AppState>(std::move(services));
        state->setSessionCredentials(u"token-a"_s, u"Token"_s, u"session-1"_s);
        state->accountParts().feedImages().setWipeObserver([this](QByteArrayView wiped) {
            ++storeWipes;
            dirtyWipes += allZeros(wiped) ? 0 : 1;
        });
    }

    [[nodiscard]] std::unique_ptr<CachedAppImageState> view(const QString& url, double width = 48, double height = 48,
                                                             CachedAppImageState::LeaseOpener opener = {})
    {
        CachedAppImageState::Services services{nullptr, timers.get(), &frames, &runtime, state.get(), &images,
                                               std::move(opener)};
        auto made = std::make_unique<CachedAppImageState>(services);
        made->setWipeObserver([this](QByteArrayView wiped) {
            viewWipes.append(wiped.size());
            dirtyWipes += allZeros(wiped) ? 0 : 1;
        });
        made->setUrl(url);
        made->setBoxWidth(width);
        made->setBoxHeight(height);
        made->setAvailableWidth(width);
        made->setAvailableHeight(height);
        made->start();
        return made;
    }

    static bool settled(const CachedAppImageState& state)
    {
        return test::waitUntil([&] { return state.view() != View::Loading; }, std::chrono::seconds(10));
    }

    void signOut()
    {
        state->setSessionCredentials(std::nullopt, QString(), std::nullopt);
        state->notifyListeners();
    }

    test::FakeService service;
    FakeClock clock{Instant::fromSeconds(1'800'000'000)};
    std::shared_ptr<FakeTimerSource> timers = std::make_shared<FakeTimerSource>(clock);
    std::unique_ptr<AppState> state;
    ManualFrameClock frames;
    AsyncRuntime runtime;
    AppImageProvider images;
    int storeWipes = 0;
    int dirtyWipes = 0;
    QList<qsizetype> viewWipes;
};

TEST_F(CachedImageScopedTest, AScopedAvatarIsReadWithTheAccountAndServedFromMemoryUncached)
{
    const QByteArray body = png(QSize(512, 512));
    service.on("GET", kAvatar, ScriptedResponse::text(200, body, "image/png"));
    const auto shown = view(kApi + kAvatar);
    ASSERT_TRUE(settled(*shown));
    ASSERT_EQ(shown->view(), View::Image);
    ASSERT_EQ(service.requestsTo(kAvatar).size(), 1);
    const RecordedRequest request = service.requestsTo(kAvatar).front();
    EXPECT_EQ(request.query.queryItemValue(u"rendition"_s), u"avatar_256"_s);
    EXPECT_EQ(request.header("authorization"), QByteArray("Token token-a"));

    const QUrl source = shown->imageSource();
    EXPECT_EQ(source.scheme(), u"image"_s);
    EXPECT_EQ(source.host(), u"vesk-image"_s);
    EXPECT_FALSE(shown->imageCached()) << "Qt's pixmap cache must not keep account pictures";
    EXPECT_FALSE(shown->keepsPrevious());
    {
        // A public picture after an account one does not keep the account's on screen.
        const auto other = view(kApi + kAvatar);
        ASSERT_TRUE(settled(*other));
        other->setUrl(u"file:///nowhere/photo.png"_s);
        EXPECT_FALSE(other->keepsPrevious());
    }
    viewWipes.clear();
    EXPECT_EQ(shown->encodedPixelSize(), QSize(512, 512));
    // The provider decodes within the budget the view asks for.
    const QSize decode = shown->decodeSize();
    ASSERT_FALSE(decode.isEmpty());
    EXPECT_LE(decode.width(), 64);
    QSize size;
    const QImage decoded = images.requestImage(source.path().mid(1), &size, decode);
    ASSERT_FALSE(decoded.isNull());
    EXPECT_LE(decoded.width(), decode.width());
    EXPECT_EQ(size, decoded.size());
    shown->imageReady();
    EXPECT_EQ(shown->trackedProviders().size(), 1);

    // Dropped with the account: the bytes become zeros and nothing is served.
    signOut();
    EXPECT_NE(shown->view(), View::Image);
    EXPECT_TRUE(shown->imageSource().isEmpty());
    EXPECT_EQ(images.memoryImageCount(), 0);
    EXPECT_TRUE(images.requestImage(source.path().mid(1), &size, decode).isNull());
    ASSERT_EQ(viewWipes.size(), 1);
    EXPECT_EQ(viewWipes.front(), body.size());
    EXPECT_EQ(dirtyWipes, 0);
    EXPECT_TRUE(shown->trackedProviders().isEmpty());
}

TEST_F(CachedImageScopedTest, APostsFullImageComesFromTheFeedImageStoreThroughTheScopedProvider)
{
    service.on("GET", kPost, ScriptedResponse::text(200, png(QSize(1600, 1200)), "image/jpeg"));
    const auto shown = view(kApi + kPost, 240, 160);
    ASSERT_TRUE(settled(*shown));
    ASSERT_EQ(shown->view(), View::Image);
    EXPECT_TRUE(service.requestsTo(kPost).front().query.isEmpty()) << "the full image, no rendition";
    const QUrl source = shown->imageSource();
    ASSERT_EQ(source.host(), ScopedFeedImageProvider::kProviderId.toString());
    EXPECT_FALSE(shown->imageCached());
    EXPECT_EQ(shown->encodedPixelSize(), QSize(1600, 1200));
    // The fixed 240 × 160 box covered: 240 × 180 in steps of 32.
    EXPECT_EQ(shown->decodeSize(), QSize(256, 192));

    ScopedFeedImageProvider provider(state->accountParts().imageRegistry());
    QSize size;
    const QImage decoded = provider.requestImage(source.path().mid(1), &size, shown->decodeSize());
    ASSERT_FALSE(decoded.isNull());
    EXPECT_LE(decoded.width(), 256);

    // Once painted, this decode is the post image's last one, and a new
    // decode size may keep it on screen until the new one is ready.
    EXPECT_FALSE(shown->keepsPrevious());
    shown->imageReady();
    const std::shared_ptr<ScopedPostImage> image =
        state->accountParts().imageRegistry()->find(source.path().mid(1));
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->paintedProvider().has_value());
    EXPECT_TRUE(image->trackedProviders().contains(*image->paintedProvider()));
    EXPECT_TRUE(shown->keepsPrevious());

    // A second view of the same post takes the loaded image at once.
    const auto second = view(kApi + kPost, 240, 160);
    ASSERT_TRUE(settled(*second));
    EXPECT_EQ(second->imageSource(), source);
    EXPECT_EQ(service.requestsTo(kPost).size(), 1);

    signOut();
    EXPECT_TRUE(shown->imageSource().isEmpty());
    EXPECT_FALSE(shown->keepsPrevious());
    EXPECT_TRUE(provider.requestImage(source.path().mid(1), &size, QSize()).isNull());
    EXPECT_GE(storeWipes, 1);
    EXPECT_EQ(dirtyWipes, 0);
}

TEST_F(CachedImageScopedTest, ASignOutMidLoadLeavesNothingOfTheOldAccount)
{
    service.on("GET", kStory, ScriptedResponse::held(ScriptedResponse::text(200, png(QSize(64, 64)), "image/png")));
    const auto shown = view(kApi + kStory, 240, 160);
    ASSERT_TRUE(service.waitForHeld(1));
    EXPECT_EQ(shown->view(), View::Loading);
    const ContentMediaLease* first = shown->lease().get();

    signOut();
    // Configured again at once, for whoever is signed in now.
    EXPECT_NE(shown->lease().get(), first);
    EXPECT_NE(shown->view(), View::Image);
    service.releaseHeld();
    ASSERT_TRUE(test::waitUntil([&] { return service.connectionsClosed() > 0; }, std::chrono::seconds(10)));
    EXPECT_FALSE(test::waitUntil(
        [&] { return shown->view() == View::Image || images.memoryImageCount() > 0; }, std::chrono::milliseconds(200)));
    EXPECT_TRUE(shown->imageSource().isEmpty());
    EXPECT_EQ(images.memoryImageCount(), 0);
    EXPECT_EQ(state->accountParts().imageRegistry()->size(), 0);
    EXPECT_EQ(dirtyWipes, 0);
}

TEST_F(CachedImageScopedTest, LateScopedBytesAreWipedAndNeverShown)
{
    std::vector<std::shared_ptr<HeldImageLease>> opened;
    std::vector<std::function<void()>> invalidations;
    CachedAppImageState::LeaseOpener opener = [&](AppState& owner, std::function<void()> onInvalidated) {
        const AppAccountBoundary boundary = owner.captureAccountBoundary();
        const QPointer<AppState> held(&owner);
        opened.push_back(std::make_shared<HeldImageLease>(
            [held, boundary] { return held && held->isCurrentAccountBoundary(boundary); }));
        invalidations.push_back(std::move(onInvalidated));
        return opened.back();
    };
    const auto shown = view(kApi + kAvatar, 48, 48, opener);
    ASSERT_EQ(opened.size(), 1u);
    ASSERT_EQ(opened[0]->asked.size(), 1);
    EXPECT_EQ(shown->view(), View::Loading);

    // The account is gone before anyone was told; the answer arrives then.
    state->setSessionCredentials(std::nullopt, QString(), std::nullopt);
    const QByteArray late = png(QSize(40, 40));
    opened[0]->reply.complete(std::make_shared<QByteArray>(late.constData(), late.size()));
    ASSERT_TRUE(test::waitUntil([&] { return !viewWipes.isEmpty(); }, std::chrono::seconds(10)));
    ASSERT_EQ(viewWipes.size(), 1) << "the late bytes were overwritten where the view held them";
    EXPECT_EQ(viewWipes.front(), late.size());
    EXPECT_EQ(dirtyWipes, 0);
    EXPECT_EQ(shown->view(), View::Error);
    EXPECT_TRUE(shown->imageSource().isEmpty());
    EXPECT_EQ(images.memoryImageCount(), 0);

    // Told now: the view lets the old lease go and opens one for the new state.
    opened[0]->close();
    invalidations[0]();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(shown->lease(), opened[1]);
}

TEST_F(CachedImageScopedTest, AFailedScopedImageIsReadAgainThroughItsLeaseAfter350Milliseconds)
{
    service.on("GET", kAvatar, ScriptedResponse::text(503, "busy", "text/plain"));
    const auto shown = view(kApi + kAvatar);
    ASSERT_TRUE(settled(*shown));
    ASSERT_EQ(shown->view(), View::Error);
    ASSERT_EQ(service.requestsTo(kAvatar).size(), 1);
    EXPECT_EQ(shown->recoveryAttempts(), 1);
    const ContentMediaLease* lease = shown->lease().get();

    service.on("GET", kAvatar, ScriptedResponse::text(200, png(QSize(64, 64)), "image/png"));
    clock.advance(349'999);
    EXPECT_FALSE(test::waitUntil([&] { return service.requestsTo(kAvatar).size() > 1; }, std::chrono::milliseconds(100)));
    clock.advance(1);
    ASSERT_TRUE(test::waitUntil([&] { return shown->view() == View::Image; }, std::chrono::seconds(10)));
    EXPECT_EQ(service.requestsTo(kAvatar).size(), 2);
    EXPECT_EQ(shown->lease().get(), lease) << "the same lease, the same account";
}

TEST_F(CachedImageScopedTest, TheEngineServesThePostImagesOfTheStateItWasLastGiven)
{
    QQmlEngine engine;
    const QString id = ScopedFeedImageProvider::kProviderId.toString();
    AppImageProvider::ensureScopedFeedProvider(engine, *state);
    QQmlImageProviderBase* first = engine.imageProvider(id);
    ASSERT_NE(first, nullptr);
    AppImageProvider::ensureScopedFeedProvider(engine, *state);
    EXPECT_EQ(engine.imageProvider(id), first);
    EXPECT_NE(AppImageProvider::forEngine(&engine), nullptr);

    AppStateServices services;
    services.preferences = std::make_shared<InMemoryPreferencesStore>();
    services.secureStore = std::make_shared<InMemorySecureStore>();
    services.api.baseUrl = kApi + u"/api"_s;
    services.timers = timers;
    services.clock = &clock;
    AppState next(std::move(services));
    AppImageProvider::ensureScopedFeedProvider(engine, next);
    // A new state's images, not the old one's.
    const std::shared_ptr<ScopedImageRegistry>& registry = next.accountParts().imageRegistry();
    auto image = std::make_shared<ScopedPostImage>(std::make_shared<FeedImageBuffer>(png(QSize(8, 8))),
                                                   registry->nextId());
    registry->publish(image);
    auto* served = dynamic_cast<QQuickImageProvider*>(engine.imageProvider(id));
    ASSERT_NE(served, nullptr);
    QSize size;
    EXPECT_EQ(served->requestImage(image->sourceId(), &size, QSize()).size(), QSize(8, 8));
    image->evict();
}

TEST_F(CachedImageScopedTest, AScopedViewWithoutAStateShowsTheErrorViewUntilOneIsInstalled)
{
    service.on("GET", kAvatar, ScriptedResponse::text(200, png(QSize(64, 64)), "image/png"));
    CachedAppImageState::Services services{nullptr, timers.get(), &frames, &runtime, nullptr, &images, {}};
    CachedAppImageState shown(services);
    shown.setUrl(kApi + kAvatar);
    shown.setAvailableWidth(48);
    shown.setAvailableHeight(48);
    shown.start();
    EXPECT_EQ(shown.view(), View::Error);
    EXPECT_FALSE(shown.lease());
    // No lease: the recovery has nothing to try.
    clock.advance(350'000);
    EXPECT_TRUE(service.requests().isEmpty());

    shown.setAppState(state.get());
    ASSERT_TRUE(settled(shown));
    EXPECT_EQ(shown.view(), View::Image);
    EXPECT_EQ(service.requestsTo(kAvatar).size(), 1);
}

} // namespace
} // namespace vesk
