#include "shared/chrome/action_feedback_state.h"
#include "shared/chrome/floating_feed_chrome.h"
#include "shared/chrome/pull_down_dismiss_recognizer.h"
#include "shared/chrome/route_swipe_back_recognizer.h"
#include "shared/chrome/scroll_run.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(ScrollRun, RestartsOnAChangeOfDirection)
{
    ScrollRun run;
    EXPECT_EQ(run.add(5), 5);
    EXPECT_EQ(run.add(3), 8);
    EXPECT_EQ(run.add(-2), -2);
    EXPECT_EQ(run.add(-2), -4);
    EXPECT_EQ(run.add(1), 1);
}

void scroll(FloatingFeedChrome& chrome, double& position, std::initializer_list<double> deltas)
{
    for (const double delta : deltas) {
        position += delta;
        chrome.scrollUpdated(delta, position, 0);
    }
}

TEST(FloatingFeedChrome, TheToolbarHidesAfterEightPixelsDownAndShowsAfterFourUp)
{
    FloatingFeedChrome chrome;
    double position = 100;
    scroll(chrome, position, {4, 4});
    EXPECT_TRUE(chrome.chromeVisible()); // 8 px keeps it
    scroll(chrome, position, {1});
    EXPECT_FALSE(chrome.chromeVisible()); // 9 px hides it
    scroll(chrome, position, {-2, -2});
    EXPECT_FALSE(chrome.chromeVisible()); // 4 px up: not yet
    scroll(chrome, position, {-1});
    EXPECT_TRUE(chrome.chromeVisible()); // 5 px up shows it
    EXPECT_FALSE(chrome.atTop());
}

TEST(FloatingFeedChrome, AtTheStartItAlwaysShows)
{
    FloatingFeedChrome chrome;
    double position = 0;
    scroll(chrome, position, {30});
    EXPECT_FALSE(chrome.chromeVisible());
    position = 0;
    chrome.scrollUpdated(5, 0, 0); // pulled to the start while moving down
    EXPECT_TRUE(chrome.chromeVisible());
    EXPECT_TRUE(chrome.atTop());
    chrome.scrollUpdated(20, -10, 0); // beyond the start
    EXPECT_TRUE(chrome.chromeVisible());
}

TEST(FloatingFeedChrome, ScrollingClosesTheMenu)
{
    FloatingFeedChrome chrome;
    chrome.toggleMenu();
    EXPECT_TRUE(chrome.menuOpen());
    chrome.scrollStarted();
    EXPECT_FALSE(chrome.menuOpen());
    chrome.toggleMenu();
    chrome.scrollUpdated(1, 50, 0);
    EXPECT_FALSE(chrome.menuOpen());
    chrome.toggleMenu();
    chrome.tapOutside();
    EXPECT_FALSE(chrome.menuOpen());
    chrome.toggleMenu();
    chrome.toggleMenu();
    EXPECT_FALSE(chrome.menuOpen());
    EXPECT_EQ(chrome.toggleLabel(), QStringLiteral("Выбор ленты"));
}

struct Pull {
    const char* what;
    QPointF offset;
    bool dismisses;
};

TEST(PullDownDismissRecognizer, APullDismissesOnlyWhenLongAndStraightEnough)
{
    const Pull pulls[] = {
        {"81 down", {0, 81}, true},
        {"80 down", {0, 80}, false},
        {"100 down, 60 sideways", {60, 100}, false},
        {"100 down, 59 sideways", {-59, 100}, true},
        {"up", {0, -120}, false},
    };
    for (const Pull& pull : pulls) {
        SCOPED_TRACE(pull.what);
        PullDownDismissRecognizer recognizer;
        QSignalSpy dismissed(&recognizer, &PullDownDismissRecognizer::dismissRequested);
        const QPointF start(100, 100);
        recognizer.pointerDown(1, start);
        recognizer.pointerMove(1, start + pull.offset / 2);
        recognizer.pointerMove(1, start + pull.offset);
        recognizer.pointerUp(1, start + pull.offset);
        EXPECT_EQ(dismissed.count(), pull.dismisses ? 1 : 0);
    }
}

TEST(PullDownDismissRecognizer, APullAwayFromTheTopDoesNotCount)
{
    PullDownDismissRecognizer recognizer;
    QSignalSpy dismissed(&recognizer, &PullDownDismissRecognizer::dismissRequested);
    recognizer.updateScroll(40, 0, 500, false);
    EXPECT_FALSE(recognizer.atTop());
    recognizer.pointerDown(1, {0, 0});
    recognizer.pointerMove(1, {0, 200});
    recognizer.pointerUp(1, {0, 200});
    EXPECT_EQ(dismissed.count(), 0);
    // A reversed list is at its top at the maximum extent.
    recognizer.updateScroll(499.5, 0, 500, true);
    EXPECT_TRUE(recognizer.atTop());
    recognizer.pointerDown(1, {0, 0});
    recognizer.pointerMove(1, {0, 200});
    recognizer.pointerUp(1, {0, 200});
    EXPECT_EQ(dismissed.count(), 1);
}

TEST(PullDownDismissRecognizer, ASecondFingerOrACancelSpoilsThePull)
{
    PullDownDismissRecognizer recognizer;
    QSignalSpy dismissed(&recognizer, &PullDownDismissRecognizer::dismissRequested);
    recognizer.pointerDown(1, {0, 0});
    recognizer.pointerDown(2, {50, 0});
    recognizer.pointerMove(1, {0, 200});
    recognizer.pointerUp(2, {50, 200});
    recognizer.pointerUp(1, {0, 200});
    EXPECT_EQ(dismissed.count(), 0);
    recognizer.pointerDown(1, {0, 0});
    recognizer.pointerCancel(1);
    recognizer.pointerUp(1, {0, 200});
    EXPECT_EQ(dismissed.count(), 0);
    recognizer.setEnabled(false); // no dismiss callback
    recognizer.pointerDown(1, {0, 0});
    recognizer.pointerMove(1, {0, 200});
    recognizer.pointerUp(1, {0, 200});
    EXPECT_EQ(dismissed.count(), 0);
}

TEST(RouteSwipeBackRecognizer, CountsLongSwipesAndFastShortOnes)
{
    const struct {
        const char* what;
        double distance;
        double velocity;
        bool pops;
    } rows[] = {
        {"70 px slowly", 70, 0, true},     {"64 px", 64, 0, true},          {"20 px at 600", 20, 600, true},
        {"20 px at 520", 20, 520, true},   {"20 px at 400", 20, 400, false}, {"16 px at 2000", 16, 2000, false},
        {"70 px leftwards", -70, -900, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        RouteSwipeBackRecognizer recognizer;
        QSignalSpy swiped(&recognizer, &RouteSwipeBackRecognizer::swiped);
        ASSERT_TRUE(recognizer.start(10, 400));
        recognizer.update(row.distance / 2);
        recognizer.update(row.distance / 2);
        EXPECT_EQ(recognizer.end(row.velocity), row.pops);
        EXPECT_EQ(swiped.count(), row.pops ? 1 : 0);
        EXPECT_EQ(recognizer.distance(), 0);
    }
}

TEST(RouteSwipeBackRecognizer, ADragFromTheRightHalfIsNotRecognised)
{
    RouteSwipeBackRecognizer recognizer;
    QSignalSpy swiped(&recognizer, &RouteSwipeBackRecognizer::swiped);
    EXPECT_TRUE(recognizer.accepts(200, 400));
    EXPECT_FALSE(recognizer.accepts(200.5, 400));
    EXPECT_FALSE(recognizer.start(300, 400));
    recognizer.update(200);
    EXPECT_FALSE(recognizer.end(2000));
    EXPECT_EQ(swiped.count(), 0);
    EXPECT_TRUE(recognizer.start(0, 400));
    recognizer.update(100);
    recognizer.cancel();
    EXPECT_FALSE(recognizer.end(0));
}

TEST(ActionFeedbackState, StaysPressedWhileAnyPointerIsDown)
{
    ActionFeedbackState feedback;
    EXPECT_EQ(feedback.scale(), 1.0);
    feedback.pointerDown(1);
    feedback.pointerDown(2);
    EXPECT_EQ(feedback.scale(), ActionFeedbackState::kPressedScale);
    EXPECT_EQ(feedback.duration(), 80);
    feedback.pointerUp(1);
    EXPECT_EQ(feedback.scale(), ActionFeedbackState::kPressedScale);
    feedback.pointerCancel(2);
    EXPECT_EQ(feedback.scale(), 1.0);
    EXPECT_EQ(feedback.duration(), 130);
}

TEST(ActionFeedbackState, WithoutAnimationsNothingShrinks)
{
    ActionFeedbackState feedback;
    feedback.setAnimationsEnabled(false);
    feedback.pointerDown(1);
    EXPECT_TRUE(feedback.pressed());
    EXPECT_EQ(feedback.scale(), 1.0);
    EXPECT_EQ(feedback.duration(), 0);
}

} // namespace
} // namespace vesk
