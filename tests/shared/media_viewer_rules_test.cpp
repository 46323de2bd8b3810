#include "core/util/clock.h"
#include "shared/media_viewer/cover_blur.h"
#include "shared/media_viewer/fullscreen_media_menu_state.h"
#include "shared/media_viewer/mature_content_gate_state.h"
#include "shared/media_viewer/mature_content_grain.h"
#include "shared/media_viewer/swipe_down_dismiss_recognizer.h"
#include "shared/testing/fake_ui_host.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

namespace vesk {
namespace {

// ---- swipe-down dismissal --------------------------------------------------

struct SwipeStep {
    enum Kind { Down, Move, Up, Cancel } kind;
    int id;
    double x = 0;
    double y = 0;
    // Milliseconds the fake clock moves before the step.
    int afterMs = 0;
};

struct SwipeCase {
    const char* name;
    std::vector<SwipeStep> steps;
    bool dismissed;
    // The largest offset seen along the way and the offset at the end.
    double peakOffset;
    double finalOffset;
    bool enabled = true;
};

TEST(SwipeDownDismiss, FollowsTheFingerAndDismissesOnlyLongOrQuickDrags)
{
    using S = SwipeStep;
    const SwipeCase cases[] = {
        {"slow 100 springs back",
         {{S::Down, 1, 50, 50}, {S::Move, 1, 50, 100, 400}, {S::Move, 1, 50, 150, 600}, {S::Up, 1, 50, 150}},
         false, 100, 0},
        {"108 dismisses",
         {{S::Down, 1, 50, 50}, {S::Move, 1, 50, 100, 500}, {S::Move, 1, 50, 158, 700}, {S::Up, 1, 50, 158}},
         true, 108, 108},
        {"30 at about 800/s dismisses",
         {{S::Down, 1, 50, 50}, {S::Move, 1, 50, 65, 20}, {S::Move, 1, 50, 80, 17}, {S::Up, 1, 50, 80}},
         true, 30, 30},
        {"30 at 600/s springs back",
         {{S::Down, 1, 50, 50}, {S::Move, 1, 50, 80, 50}, {S::Up, 1, 50, 80}},
         false, 30, 0},
        {"20 fast springs back",
         {{S::Down, 1, 50, 50}, {S::Move, 1, 50, 70, 5}, {S::Up, 1, 50, 70}},
         false, 20, 0},
        {"sideways never moves",
         {{S::Down, 1, 50, 50}, {S::Move, 1, 150, 90, 100}, {S::Move, 1, 250, 200, 500}, {S::Up, 1, 250, 200}},
         false, 0, 0},
        {"under 7 down never moves",
         {{S::Down, 1, 50, 50}, {S::Move, 1, 50, 56.5, 100}, {S::Up, 1, 50, 56.5}},
         false, 0, 0},
        {"upwards after recognition is ignored",
         {{S::Down, 1, 50, 50}, {S::Move, 1, 50, 80, 100}, {S::Move, 1, 50, 20, 100}, {S::Up, 1, 50, 20, 800}},
         false, 30, 0},
        {"a second finger cancels",
         {{S::Down, 1, 50, 50}, {S::Move, 1, 50, 150, 100}, {S::Down, 2, 90, 90}, {S::Move, 1, 50, 300, 50},
          {S::Up, 2, 90, 90}, {S::Up, 1, 50, 300}},
         false, 100, 0},
        {"a cancelled pointer never dismisses",
         {{S::Down, 1, 50, 50}, {S::Move, 1, 50, 300, 100}, {S::Cancel, 1}},
         false, 250, 0},
        {"disabled does nothing",
         {{S::Down, 1, 50, 50}, {S::Move, 1, 50, 300, 100}, {S::Up, 1, 50, 300}},
         false, 0, 0, false},
    };
    for (const SwipeCase& c : cases) {
        FakeClock clock;
        SwipeDownDismissRecognizer recognizer;
        recognizer.setClock(&clock);
        recognizer.setEnabled(c.enabled);
        QSignalSpy dismissals(&recognizer, &SwipeDownDismissRecognizer::dismissRequested);
        double peak = 0;
        for (const SwipeStep& step : c.steps) {
            clock.advance(qint64(step.afterMs) * 1000);
            const QPointF at(step.x, step.y);
            switch (step.kind) {
            case SwipeStep::Down: recognizer.pointerDown(step.id, at); break;
            case SwipeStep::Move: recognizer.pointerMove(step.id, at); break;
            case SwipeStep::Up: recognizer.pointerUp(step.id, at); break;
            case SwipeStep::Cancel: recognizer.pointerCancel(step.id); break;
            }
            peak = std::max(peak, recognizer.offset());
        }
        EXPECT_EQ(dismissals.count(), c.dismissed ? 1 : 0) << c.name;
        EXPECT_DOUBLE_EQ(peak, c.peakOffset) << c.name;
        EXPECT_DOUBLE_EQ(recognizer.offset(), c.finalOffset) << c.name;
    }
}

TEST(SwipeDownDismiss, IgnoresAllInputAfterADismiss)
{
    FakeClock clock;
    SwipeDownDismissRecognizer recognizer;
    recognizer.setClock(&clock);
    QSignalSpy dismissals(&recognizer, &SwipeDownDismissRecognizer::dismissRequested);
    recognizer.pointerDown(1, {0, 0});
    clock.advance(300'000);
    recognizer.pointerMove(1, {0, 200});
    recognizer.pointerUp(1, {0, 200});
    ASSERT_EQ(dismissals.count(), 1);
    EXPECT_TRUE(recognizer.dismissed());
    for (int round = 0; round < 2; ++round) {
        recognizer.pointerDown(2, {0, 0});
        clock.advance(300'000);
        recognizer.pointerMove(2, {0, 400});
        recognizer.pointerUp(2, {0, 400});
    }
    EXPECT_EQ(dismissals.count(), 1);
    EXPECT_DOUBLE_EQ(recognizer.offset(), 200);
}

TEST(SwipeDownDismiss, FadesWithTheOffsetAndSettlesBack)
{
    FakeClock clock;
    SwipeDownDismissRecognizer recognizer;
    recognizer.setClock(&clock);
    EXPECT_DOUBLE_EQ(recognizer.opacity(), 1);
    recognizer.pointerDown(1, {0, 0});
    clock.advance(1'000'000);
    recognizer.pointerMove(1, {0, 84});
    EXPECT_FALSE(recognizer.settling());
    EXPECT_NEAR(recognizer.opacity(), 0.8, 1e-12);
    // Changes under half a pixel are not followed.
    recognizer.pointerMove(1, {0, 84.4});
    EXPECT_DOUBLE_EQ(recognizer.offset(), 84);
    recognizer.pointerMove(1, {0, 100});
    recognizer.pointerMove(1, {0, 2000});
    EXPECT_NEAR(recognizer.opacity(), 0.56, 1e-12);
    recognizer.pointerMove(1, {0, 90});
    recognizer.pointerUp(1, {0, 90});
    EXPECT_TRUE(recognizer.settling());
    EXPECT_DOUBLE_EQ(recognizer.offset(), 0);
}

// ---- mature content gate ---------------------------------------------------

struct GrainCase {
    double width;
    double height;
    int dots;
};

TEST(MatureContentGrain, CountsAndRepeatsItsDots)
{
    const GrainCase cases[] = {
        {4000, 4000, 6500}, {0, 0, 0}, {0, 500, 0}, {340, 100, 1000}, {17, 1, 1}, {16, 1, 0}, {-5, 100, 0},
    };
    for (const GrainCase& c : cases) {
        EXPECT_EQ(matureGrainDotCount(c.width, c.height), c.dots) << c.width << "x" << c.height;
        EXPECT_EQ(int(matureGrainDots(c.width, c.height).size()), c.dots) << c.width << "x" << c.height;
    }
    const std::vector<GrainDot> first = matureGrainDots(300, 200);
    const std::vector<GrainDot> again = matureGrainDots(300, 200);
    ASSERT_EQ(first.size(), again.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].centre, again[i].centre);
        EXPECT_EQ(first[i].color, i % 2 == 0 ? QColor(255, 255, 255, 0x24) : QColor(0, 0, 0, 0x23));
        EXPECT_GE(first[i].centre.x(), 0);
        EXPECT_LT(first[i].centre.x(), 300);
        EXPECT_GE(first[i].centre.y(), 0);
        EXPECT_LT(first[i].centre.y(), 200);
        EXPECT_GE(first[i].radius, 0.35);
        EXPECT_LT(first[i].radius, 1.2);
    }
}

TEST(CoverBlur, BoxWidthsMatchTheGaussian)
{
    for (const double sigma : {1.0, 5.0, 22.0, 44.0}) {
        const std::array<int, 3> widths = coverBlurBoxWidths(sigma);
        double variance = 0;
        for (const int w : widths) {
            EXPECT_EQ(w % 2, 1);
            variance += (double(w) * w - 1) / 12;
        }
        EXPECT_NEAR(std::sqrt(variance), sigma, 0.6) << sigma;
    }
}

TEST(CoverBlur, LeavesNoTraceOfFineDetailAndClampsEdges)
{
    // A one-pixel checkerboard: after sigma 22 every pixel is the mean.
    QImage checker(120, 90, QImage::Format_ARGB32);
    for (int y = 0; y < checker.height(); ++y) {
        for (int x = 0; x < checker.width(); ++x) {
            checker.setPixel(x, y, (x + y) % 2 == 0 ? 0xff000000 : 0xffffffff);
        }
    }
    const QImage blurred = blurForCover(checker, 22);
    ASSERT_EQ(blurred.size(), checker.size());
    EXPECT_NEAR(blurred.pixelColor(60, 45).red(), 128, 3);
    // Nowhere, edges included, does the pattern survive: neighbours agree.
    for (const QPoint probe : {QPoint(0, 0), QPoint(60, 45), QPoint(118, 88), QPoint(3, 87)}) {
        const QColor c = blurred.pixelColor(probe);
        EXPECT_NEAR(c.red(), blurred.pixelColor(probe + QPoint(1, 0)).red(), 2) << probe.x() << "," << probe.y();
        EXPECT_NEAR(c.red(), blurred.pixelColor(probe + QPoint(0, 1)).red(), 2) << probe.x() << "," << probe.y();
        EXPECT_NEAR(c.red(), 128, 20) << probe.x() << "," << probe.y();
        EXPECT_EQ(c.alpha(), 255);
    }
    // A flat image stays flat up to the edges (clamped, not faded to black).
    QImage flat(40, 40, QImage::Format_ARGB32);
    flat.fill(QColor(200, 30, 90));
    const QImage flatBlurred = blurForCover(flat, 22);
    EXPECT_EQ(flatBlurred.pixelColor(0, 0), QColor(200, 30, 90));
    EXPECT_EQ(flatBlurred.pixelColor(39, 39), QColor(200, 30, 90));
    EXPECT_TRUE(blurForCover(QImage(), 22).isNull());
}

struct GateCase {
    const char* name;
    // The scripted answer of the dialog; invalid: dismissed without one.
    QVariant answer;
    bool revealed;
};

TEST(MatureContentGateState, RevealsOnlyOnConfirmation)
{
    const GateCase cases[] = {
        {"Показать", QVariant(true), true},
        {"Оставить скрытым", QVariant(false), false},
        {"dismissed", QVariant(), false},
    };
    for (const GateCase& c : cases) {
        FakeUiHost host;
        host.scriptAnswer(MatureContentGateState::confirmRouteName(), c.answer);
        MatureContentGateState gate;
        gate.setUiHost(&host);
        gate.setMature(true);
        gate.setContentId(QStringLiteral("a#0"));
        QSignalSpy reveals(&gate, &MatureContentGateState::revealConfirmed);
        ASSERT_TRUE(gate.covered()) << c.name;
        gate.requestReveal();
        QCoreApplication::processEvents();
        EXPECT_EQ(gate.revealed(), c.revealed) << c.name;
        EXPECT_EQ(gate.covered(), !c.revealed) << c.name;
        EXPECT_EQ(reveals.count(), c.revealed ? 1 : 0) << c.name;
        // Asking again once revealed opens nothing.
        const int pushes = host.countOf(QStringLiteral("push"));
        gate.requestReveal();
        QCoreApplication::processEvents();
        EXPECT_EQ(host.countOf(QStringLiteral("push")), c.revealed ? pushes : pushes + 1) << c.name;
    }
}

TEST(MatureContentGateState, CoversAgainForAnotherItemAndDropsLateAnswers)
{
    FakeUiHost host;
    MatureContentGateState gate;
    gate.setUiHost(&host);
    EXPECT_FALSE(gate.covered());
    gate.setMature(true);
    gate.setContentId(QStringLiteral("a#0"));
    host.scriptAnswer(MatureContentGateState::confirmRouteName(), true);
    gate.requestReveal();
    QCoreApplication::processEvents();
    ASSERT_TRUE(gate.revealed());
    gate.setContentId(QStringLiteral("b#1"));
    EXPECT_TRUE(gate.covered());

    // An answer that arrives after the item changed reveals nothing.
    FakeUiHost slow;
    gate.setUiHost(&slow);
    QSignalSpy reveals(&gate, &MatureContentGateState::revealConfirmed);
    gate.requestReveal();
    QCoreApplication::processEvents();
    ASSERT_NE(slow.top(), RouteId(0));
    gate.setContentId(QStringLiteral("c#2"));
    slow.answer(slow.top(), true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(gate.covered());
    EXPECT_EQ(reveals.count(), 0);
}

// ---- the media menu --------------------------------------------------------

TEST(FullscreenMediaMenuState, PutsTheDownloadFirstAndLabelsItsState)
{
    FullscreenMediaMenuState menu;
    const QVariantList actions = {
        QVariantMap{{QStringLiteral("icon"), QStringLiteral("share")}, {QStringLiteral("label"), QStringLiteral("Поделиться")}},
        QVariantMap{{QStringLiteral("icon"), QStringLiteral("flag")}, {QStringLiteral("label"), QStringLiteral("Пожаловаться")}},
    };
    menu.setActions(actions);
    QVariantList entries = menu.entries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].toMap().value(QStringLiteral("label")), QStringLiteral("Поделиться"));
    EXPECT_EQ(entries[1].toMap().value(QStringLiteral("index")), 1);

    menu.setHasDownload(true);
    menu.setDownloadKey(QStringLiteral("app-media-gallery-download"));
    entries = menu.entries();
    ASSERT_EQ(entries.size(), 3);
    QVariantMap download = entries[0].toMap();
    EXPECT_EQ(download.value(QStringLiteral("label")), QStringLiteral("Скачать"));
    EXPECT_EQ(download.value(QStringLiteral("objectName")), QStringLiteral("app-media-gallery-download"));
    EXPECT_TRUE(download.value(QStringLiteral("enabled")).toBool());

    menu.setDownloading(true);
    download = menu.entries()[0].toMap();
    EXPECT_EQ(download.value(QStringLiteral("label")), QStringLiteral("Сохранение…"));
    EXPECT_FALSE(download.value(QStringLiteral("enabled")).toBool());
}

} // namespace
} // namespace vesk
