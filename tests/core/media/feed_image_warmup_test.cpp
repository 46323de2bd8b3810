#include "core/media/state/feed_image_warmup.h"

#include "core/media/state/stable_feed_window.h"
#include "core/models/post_item.h"
#include "core/state/app_state.h"
#include "core/state/app_state_services.h"
#include "core/storage/in_memory_preferences_store.h"
#include "core/storage/in_memory_secure_store.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/async/manual_frame_clock.h"
#include "core/util/async/one_shot.h"
#include "core/util/clock.h"
#include "tests/support/task_probe.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace vesk::test::warmup {
namespace {

PostMediaItem media(const char* type, const char* image, const char* video, const char* poster)
{
    PostMediaItem::Fields fields;
    fields.mediaType = QString::fromUtf8(type);
    fields.imageUrl = QString::fromUtf8(image);
    fields.videoUrl = QString::fromUtf8(video);
    fields.posterUrl = QString::fromUtf8(poster);
    return PostMediaItem(std::move(fields));
}

struct LeadCase {
    const char* name;
    bool locked;
    bool mature;
    std::vector<PostMediaItem> items;
    QStringList mediaUrls;
    const char* mediaUrl;
    bool includeMature;
    const char* expected;
};

class FeedLeadImageTest : public ::testing::TestWithParam<LeadCase> {};

TEST_P(FeedLeadImageTest, PicksTheImageThatStandsForThePost)
{
    const LeadCase& c = GetParam();
    PostItem::Fields fields;
    fields.isLocked = c.locked;
    fields.matureContent = c.mature;
    fields.mediaItems = c.items;
    fields.mediaUrls = c.mediaUrls;
    fields.mediaUrl = QString::fromUtf8(c.mediaUrl);
    EXPECT_EQ(feedLeadImage(PostItem(std::move(fields)), c.includeMature), QString::fromUtf8(c.expected));
}

const char* const kA = "https://cdn.vesk.test/a.jpg";

INSTANTIATE_TEST_SUITE_P(
    Cases, FeedLeadImageTest,
    ::testing::Values(
        LeadCase{"Locked", true, false, {media("image", kA, "", "")}, {}, "", true, ""},
        LeadCase{"MatureByDefault", false, true, {media("image", kA, "", "")}, {}, "", false, ""},
        LeadCase{"MatureWhenAsked", false, true, {media("image", kA, "", "")}, {}, "", true, kA},
        LeadCase{"OnlyVideoWithoutPoster", false, false,
                 {media("video", "https://cdn.vesk.test/frame.jpg", "https://cdn.vesk.test/v.mp4", "")}, {},
                 "https://cdn.vesk.test/main.jpg", false, ""},
        LeadCase{"VideoPoster", false, false, {media("", "", "https://cdn.vesk.test/v.mp4", "https://cdn.vesk.test/p.jpg")},
                 {}, "", false, "https://cdn.vesk.test/p.jpg"},
        LeadCase{"FirstNonBlankItem", false, false,
                 {media("image", "  ", "", ""), media("image", " https://cdn.vesk.test/b.jpg", "", "")}, {}, "", false,
                 " https://cdn.vesk.test/b.jpg"},
        LeadCase{"MediaUrlsWithoutItems", false, false, {},
                 {QStringLiteral(" "), QStringLiteral("https://cdn.vesk.test/first.jpg")}, "https://cdn.vesk.test/main.jpg",
                 false, "https://cdn.vesk.test/first.jpg"},
        LeadCase{"MainMediaUrl", false, false, {}, {}, "https://cdn.vesk.test/main.jpg", false,
                 "https://cdn.vesk.test/main.jpg"},
        LeadCase{"Nothing", false, false, {}, {}, "", false, ""}),
    [](const ::testing::TestParamInfo<LeadCase>& info) { return std::string(info.param.name); });

QString source(int row)
{
    return QStringLiteral("https://cdn.vesk.test/rows/%1.jpg").arg(row);
}

FeedRows rowsOf(int count, quint64 revision = 1)
{
    FeedRows rows{revision, {}};
    for (int i = 0; i < count; ++i) {
        rows.entries.append({QString::number(i), source(i)});
    }
    return rows;
}

// The lookahead over a real state; warm-ups are held until the test ends
// them, so the queue and the one in flight can be read.
class FeedImageLookaheadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppStateServices services;
        services.preferences = std::make_shared<InMemoryPreferencesStore>();
        services.secureStore = std::make_shared<InMemorySecureStore>();
        services.api.baseUrl = QStringLiteral("https://api.vesk.test/api");
        services.timers = timers;
        services.clock = &clock;
        state = std::make_unique<AppState>(std::move(services));
        signIn(QStringLiteral("token-a"));
    }

    void signIn(const QString& token)
    {
        state->setSessionCredentials(token, QStringLiteral("Token"), QStringLiteral("session-") + token);
    }

    // Ends the warm-up in flight.
    void finishOne()
    {
        ASSERT_FALSE(held.empty());
        OneShot<void> first = held.front();
        held.erase(held.begin());
        first.complete();
    }

    QStringList queuedAndInFlight() const { return lookahead.inFlight() + lookahead.queue(); }

    FakeClock clock{Instant::fromSeconds(1'800'000'000)};
    std::shared_ptr<FakeTimerSource> timers = std::make_shared<FakeTimerSource>(clock);
    std::unique_ptr<AppState> state;
    ManualFrameClock frames;
    bool enabled = true;
    bool back = false;
    QStringList warmed;
    std::vector<OneShot<void>> held;
    FeedImageLookahead lookahead{[](const FeedRowEntry& row) { return row.value.toString(); }, [this] { return enabled; },
                                 [this] { return back; }, frames, [this](AppState&, QString url) {
                                     warmed.append(url);
                                     held.emplace_back();
                                     return held.back().wait();
                                 }};
};

TEST_F(FeedImageLookaheadTest, RowsBuiltInOneFrameQueueAtMostThreeOfTheSevenAhead)
{
    const FeedRows rows = rowsOf(40);
    for (int row = 10; row <= 14; ++row) {
        lookahead.rowBuilt(*state, rows, row);
    }
    EXPECT_TRUE(warmed.isEmpty()) << "nothing before the frame ends";
    EXPECT_EQ(frames.pendingCount(), 1) << "one pass per frame";
    frames.endFrame();
    EXPECT_EQ(queuedAndInFlight(), QStringList({source(15), source(16), source(17)}));
    EXPECT_EQ(warmed, QStringList{source(15)}) << "one at a time";
    finishOne();
    EXPECT_EQ(warmed, QStringList({source(15), source(16)}));
}

TEST_F(FeedImageLookaheadTest, LookingBackWarmsTheRowsBeforeNearestFirst)
{
    back = true;
    const FeedRows rows = rowsOf(40);
    for (int row = 10; row <= 14; ++row) {
        lookahead.rowBuilt(*state, rows, row);
    }
    frames.endFrame();
    EXPECT_EQ(queuedAndInFlight(), QStringList({source(9), source(8), source(7)}));
    // The window itself reaches row 3: with recent sources skipped the pass
    // goes on to the rest of it.
    finishOne();
    finishOne();
    finishOne();
    lookahead.rowBuilt(*state, rows, 10);
    frames.endFrame();
    EXPECT_EQ(queuedAndInFlight(), QStringList({source(6), source(5), source(4)}));
    finishOne();
    finishOne();
    finishOne();
    lookahead.rowBuilt(*state, rows, 10);
    frames.endFrame();
    EXPECT_EQ(queuedAndInFlight(), QStringList({source(3)})) << "row 3 is the last of the seven";
}

TEST_F(FeedImageLookaheadTest, ASourceStartedWithinFifteenSecondsIsNotQueuedAgain)
{
    const FeedRows rows = rowsOf(40);
    lookahead.rowBuilt(*state, rows, 0);
    frames.endFrame();
    finishOne();
    finishOne();
    finishOne();
    ASSERT_EQ(warmed.size(), 3);
    clock.advance(10'000'000);
    lookahead.rowBuilt(*state, rows, 0);
    frames.endFrame();
    EXPECT_EQ(queuedAndInFlight(), QStringList({source(4), source(5), source(6)})) << "rows 1 to 3 are recent";
    finishOne();
    finishOne();
    finishOne();
    clock.advance(5'000'000);
    lookahead.rowBuilt(*state, rows, 0);
    frames.endFrame();
    EXPECT_EQ(queuedAndInFlight(), QStringList({source(1), source(2), source(3)})) << "15 s after their start";
}

TEST_F(FeedImageLookaheadTest, PrimingTheSameHeadTwiceDoesNothingTheSecondTime)
{
    const FeedRows rows = rowsOf(20);
    lookahead.prime(*state, rows);
    EXPECT_EQ(lookahead.primed(), QStringList({source(0), source(1), source(2), source(3)}));
    EXPECT_EQ(queuedAndInFlight(), lookahead.primed());
    finishOne();
    const QStringList before = warmed;
    lookahead.prime(*state, rowsOf(20, 2));
    EXPECT_EQ(warmed, before);
    EXPECT_EQ(queuedAndInFlight(), QStringList({source(1), source(2), source(3)})) << "the queue was left alone";
}

TEST_F(FeedImageLookaheadTest, BlankAndUnresolvableSourcesAreSkipped)
{
    FeedRows rows{1, {{QStringLiteral("a"), QStringLiteral("  ")},
                      {QStringLiteral("b"), QStringLiteral("rtsp://cdn.vesk.test/x")},
                      {QStringLiteral("c"), source(2)},
                      {QStringLiteral("d"), source(2)}}};
    lookahead.prime(*state, rows);
    EXPECT_EQ(lookahead.primed(), QStringList{source(2)});
}

TEST_F(FeedImageLookaheadTest, SigningInWithAnotherAccountDropsEverything)
{
    lookahead.prime(*state, rowsOf(20));
    ASSERT_EQ(lookahead.inFlight(), QStringList{source(0)});
    ASSERT_TRUE(lookahead.isRecent(source(0)));
    signIn(QStringLiteral("token-b"));
    finishOne();
    EXPECT_EQ(lookahead.inFlight(), QStringList{source(0)}) << "kept until the next refresh";
    lookahead.rowBuilt(*state, rowsOf(20), 15);
    EXPECT_FALSE(lookahead.isRecent(source(0)));
    EXPECT_TRUE(lookahead.primed().isEmpty());
    EXPECT_TRUE(lookahead.inFlight().isEmpty());
    EXPECT_TRUE(lookahead.queue().isEmpty());
}

TEST_F(FeedImageLookaheadTest, ALockedAppOrAClosedGateWarmsNothing)
{
    state->passcode().locked = true;
    lookahead.prime(*state, rowsOf(20));
    lookahead.rowBuilt(*state, rowsOf(20), 0);
    EXPECT_EQ(frames.pendingCount(), 0);
    state->passcode().locked = false;
    enabled = false;
    lookahead.prime(*state, rowsOf(20));
    EXPECT_TRUE(warmed.isEmpty());
}

TEST(WarmFeedImage, WithoutACacheOrForBadUrlsAWarmUpCompletesNormally)
{
    FakeClock clock{Instant::fromSeconds(1'800'000'000)};
    AppStateServices services;
    services.preferences = std::make_shared<InMemoryPreferencesStore>();
    services.secureStore = std::make_shared<InMemorySecureStore>();
    services.timers = std::make_shared<FakeTimerSource>(clock);
    services.clock = &clock;
    AppState state(std::move(services));
    for (const char* url : {"", "::not a url", "https://evil.example/a.jpg", "https://cdn.vesk.test/a.jpg"}) {
        TaskProbe<void> warming(warmFeedImage(state, QString::fromUtf8(url)));
        ASSERT_TRUE(warming.wait()) << url;
        EXPECT_FALSE(warming.failed()) << url << ": " << warming.errorText().toStdString();
    }
}

struct WindowStep {
    std::vector<const char*> incoming;
    std::optional<qint64> revision;
    const char* scope;
    bool loading;
    std::vector<const char*> expected;
};

struct WindowCase {
    const char* name;
    std::vector<WindowStep> steps;
};

class StableFeedWindowTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(StableFeedWindowTest, KeepsTheOrder)
{
    StableFeedWindow window;
    int step = 0;
    for (const WindowStep& s : GetParam().steps) {
        QList<FeedRowEntry> incoming;
        for (const char* key : s.incoming) {
            incoming.append({QString::fromUtf8(key), QVariant(step)});
        }
        QStringList keys;
        for (const FeedRowEntry& entry : window.reconcile(incoming, s.revision, QString::fromUtf8(s.scope), s.loading)) {
            keys.append(entry.key);
            if (std::find(s.incoming.begin(), s.incoming.end(), entry.key.toStdString()) != s.incoming.end()) {
                EXPECT_EQ(entry.value.toInt(), step) << "the incoming copy is shown";
            }
        }
        QStringList expected;
        for (const char* key : s.expected) {
            expected.append(QString::fromUtf8(key));
        }
        EXPECT_EQ(keys, expected) << "step " << step;
        ++step;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StableFeedWindowTest,
    ::testing::Values(
        WindowCase{"SameRevisionKeepsPlacesAndAppends",
                   {{{"a", "b", "c"}, 1, "u1", false, {"a", "b", "c"}},
                    {{"d", "c", "a"}, 1, "u1", false, {"a", "c", "d"}}}},
        WindowCase{"NewRevisionTakesTheServerOrder",
                   {{{"a", "b", "c"}, 1, "u1", false, {"a", "b", "c"}},
                    {{"c", "b", "d"}, 2, "u1", false, {"c", "b", "d"}}}},
        WindowCase{"LoadingFreezesTheOrder",
                   {{{"a", "b", "c"}, 1, "u1", false, {"a", "b", "c"}},
                    {{"c", "x"}, 2, "u1", true, {"a", "b", "c"}},
                    {{"c", "x"}, 2, "u1", false, {"c", "x"}}}},
        WindowCase{"AnotherScopeStartsAfresh",
                   {{{"a", "b"}, 1, "u1", false, {"a", "b"}}, {{"b", "a"}, 1, "u2", false, {"b", "a"}}}},
        WindowCase{"ARepeatedKeyKeepsItsFirstPlace",
                   {{{"a", "b", "a"}, 1, "u1", false, {"a", "b"}}}}),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vesk::test::warmup
