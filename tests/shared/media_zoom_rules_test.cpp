#include "core/util/async/manual_frame_clock.h"
#include "shared/media_zoom/media_zoom_controller.h"
#include "shared/media_zoom/media_zoom_math.h"
#include "shared/media_zoom/media_zoom_viewport_state.h"
#include "shared/media_zoom/pinch_zoom_media_state.h"
#include "shared/media_zoom/two_finger_zoom_recognizer.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vesk {
namespace {

void expectPoint(QPointF actual, QPointF expected, const char* what)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-4) << what;
    EXPECT_NEAR(actual.y(), expected.y(), 1e-4) << what;
}

struct TransformCase {
    QPointF p;
    QPointF f;
    double s;
    // A point and where the matrix must put it (by hand: f + s·(q − p)).
    QPointF q;
    QPointF mapped;
};

TEST(MediaZoomMath, TransformMapsTheScenePointOntoTheViewPoint)
{
    const TransformCase cases[] = {
        {{0, 0}, {0, 0}, 1, {7, 9}, {7, 9}},
        {{10, 20}, {10, 20}, 2, {10, 20}, {10, 20}},
        {{10, 20}, {10, 20}, 2, {0, 0}, {-10, -20}},
        {{10, 20}, {100, 50}, 3, {10, 20}, {100, 50}},
        {{10, 20}, {100, 50}, 3, {11, 22}, {103, 56}},
        {{50, 50}, {0, 0}, 0.5, {150, 50}, {50, 0}},
    };
    for (const TransformCase& c : cases) {
        const QMatrix4x4 m = mediaZoomTransform(c.p, c.f, c.s);
        expectPoint(m.map(c.q), c.mapped, "transform");
        expectPoint(m.map(c.p), c.f, "p onto f");
        EXPECT_NEAR(mediaZoomScale(m), c.s, 1e-6);
        expectPoint(mediaZoomScenePoint(m, c.f), c.p, "inverse");
    }
    const QMatrix4x4 about = mediaZoomMatrix({30, 40}, 4);
    expectPoint(about.map(QPointF(30, 40)), {30, 40}, "fixed point");
    expectPoint(about.map(QPointF(31, 40)), {34, 40}, "scaled");
    EXPECT_EQ(mediaZoomMatrix({30, 40}, 1), QMatrix4x4());
    const QRectF fitted = containRect({200, 100}, {100, 100});
    EXPECT_EQ(fitted, QRectF(0, 25, 100, 50));
}

TEST(TwoFingerZoomRecognizer, StartsOnTheSecondFingerAndReportsRelativeScale)
{
    TwoFingerZoomRecognizer recognizer;
    QSignalSpy starts(&recognizer, &TwoFingerZoomRecognizer::started);
    QSignalSpy updates(&recognizer, &TwoFingerZoomRecognizer::updated);
    recognizer.pointerDown(1, {100, 100}, true);
    recognizer.pointerMove(1, {120, 100});
    EXPECT_FALSE(recognizer.active());
    EXPECT_EQ(updates.count(), 0);
    recognizer.pointerDown(2, {220, 100}, true);
    ASSERT_TRUE(recognizer.active());
    ASSERT_EQ(starts.count(), 1);
    expectPoint(starts[0][0].toPointF(), {170, 100}, "start midpoint");
    EXPECT_DOUBLE_EQ(recognizer.startDistance(), 100);
    recognizer.pointerMove(2, {320, 100});
    ASSERT_EQ(updates.count(), 1);
    expectPoint(updates[0][0].toPointF(), {220, 100}, "update midpoint");
    EXPECT_DOUBLE_EQ(updates[0][1].toDouble(), 2);
    // A third finger is tracked; the first two still make the pinch.
    recognizer.pointerDown(3, {0, 0}, true);
    EXPECT_EQ(starts.count(), 1);
    EXPECT_EQ(recognizer.trackedIds(), QList<int>({1, 2, 3}));
    recognizer.pointerUp(1);
    EXPECT_TRUE(recognizer.active());
    EXPECT_EQ(recognizer.trackedIds(), QList<int>({2, 3}));
    recognizer.pointerUp(2);
    EXPECT_FALSE(recognizer.active());
    recognizer.pointerUp(3);
    EXPECT_EQ(recognizer.trackedCount(), 0);
    EXPECT_TRUE(recognizer.trackedIds().isEmpty());
    EXPECT_DOUBLE_EQ(recognizer.startDistance(), 1);

    // Two fingers on one spot: the start distance is at least 1.
    recognizer.pointerDown(4, {5, 5}, true);
    recognizer.pointerDown(5, {5, 5}, true);
    EXPECT_DOUBLE_EQ(recognizer.startDistance(), 1);
}

TEST(TwoFingerZoomRecognizer, NeverStartsForMouseOrPenOrWhenDisabled)
{
    TwoFingerZoomRecognizer recognizer;
    QSignalSpy starts(&recognizer, &TwoFingerZoomRecognizer::started);
    recognizer.pointerDown(1, {0, 0}, false);
    recognizer.pointerDown(2, {50, 0}, false);
    recognizer.pointerDown(3, {90, 0}, true);
    EXPECT_EQ(starts.count(), 0);
    EXPECT_EQ(recognizer.trackedCount(), 1);
    recognizer.setEnabled(false);
    recognizer.pointerDown(4, {10, 0}, true);
    recognizer.pointerDown(5, {20, 0}, true);
    EXPECT_EQ(starts.count(), 0);
    EXPECT_EQ(recognizer.trackedCount(), 1);

    // A pinch under way goes on when the recogniser is switched off.
    recognizer.setEnabled(true);
    recognizer.pointerDown(6, {190, 0}, true);
    ASSERT_EQ(starts.count(), 1);
    QSignalSpy updates(&recognizer, &TwoFingerZoomRecognizer::updated);
    recognizer.setEnabled(false);
    recognizer.pointerMove(6, {290, 0});
    ASSERT_EQ(updates.count(), 1);
    EXPECT_DOUBLE_EQ(updates[0][1].toDouble(), 2);
}

struct PinchCase {
    double pinch;
    double scale;
    bool zoomed;
};

TEST(MediaZoomViewportState, PinchStaysWithinBoundsAndSnapsToTheIdentity)
{
    const PinchCase cases[] = {
        {2, 2, true}, {9, 5, true}, {0.5, 1, false}, {1.01, 1.01, false}, {1.02, 1.02, true},
    };
    for (const PinchCase& c : cases) {
        MediaZoomViewportState viewport;
        viewport.setViewportSize({400, 300});
        QSignalSpy zooms(&viewport, &MediaZoomViewportState::zoomChanged);
        viewport.gestureStarted({100, 100});
        viewport.gestureUpdated({100, 100}, c.pinch);
        EXPECT_NEAR(viewport.controller()->scale(), c.scale, 1e-6) << c.pinch;
        EXPECT_EQ(viewport.zoomedIn(), c.zoomed) << c.pinch;
        EXPECT_EQ(zooms.count(), c.zoomed ? 1 : 0) << c.pinch;
        if (c.scale == 1) {
            EXPECT_EQ(viewport.matrix(), QMatrix4x4()) << c.pinch;
        } else {
            expectPoint(viewport.matrix().map(QPointF(100, 100)), {100, 100}, "focal point kept");
        }
    }
}

TEST(MediaZoomViewportState, PinchesFromTheCurrentZoomAndPansUnbounded)
{
    MediaZoomViewportState viewport;
    viewport.setViewportSize({400, 300});
    viewport.gestureStarted({100, 100});
    viewport.gestureUpdated({100, 100}, 2);
    // A pan of the zoomed view keeps the grabbed scene point under the finger.
    viewport.gestureStarted({200, 150});
    const QPointF grabbed = mediaZoomScenePoint(viewport.matrix(), {200, 150});
    viewport.gestureUpdated({2000, 1500}, 1);
    expectPoint(viewport.matrix().map(grabbed), {2000, 1500}, "pan");
    EXPECT_NEAR(viewport.controller()->scale(), 2, 1e-6);
    // Pinching down from 2× below 1 snaps back and reports the change.
    QSignalSpy zooms(&viewport, &MediaZoomViewportState::zoomChanged);
    viewport.gestureStarted({0, 0});
    viewport.gestureUpdated({0, 0}, 0.4);
    EXPECT_EQ(viewport.matrix(), QMatrix4x4());
    ASSERT_EQ(zooms.count(), 1);
    EXPECT_FALSE(zooms[0][0].toBool());
}

TEST(MediaZoomViewportState, DoubleTapTogglesThreeTimesAboutThePoint)
{
    MediaZoomViewportState viewport;
    // Nothing happens before the viewport is laid out.
    viewport.doubleTapped({10, 10});
    EXPECT_EQ(viewport.matrix(), QMatrix4x4());
    viewport.setViewportSize({400, 300});
    viewport.doubleTapped({80, 60});
    EXPECT_NEAR(viewport.controller()->scale(), 3, 1e-6);
    expectPoint(viewport.matrix().map(QPointF(80, 60)), {80, 60}, "tapped point kept");
    viewport.doubleTapped({300, 200});
    EXPECT_EQ(viewport.matrix(), QMatrix4x4());
    // The accessibility actions zoom about the centre.
    viewport.zoomIn();
    expectPoint(viewport.matrix().map(QPointF(200, 150)), {200, 150}, "centre kept");
    viewport.resetZoom();
    EXPECT_FALSE(viewport.zoomedIn());
    viewport.setDoubleTapZoom(false);
    viewport.doubleTapped({80, 60});
    EXPECT_FALSE(viewport.zoomedIn());
}

TEST(MediaZoomViewportState, InactiveResetsAfterTheFrameUnlessActiveAgain)
{
    ManualFrameClock frames;
    MediaZoomViewportState viewport;
    viewport.setFrameClock(&frames);
    viewport.setViewportSize({400, 300});
    viewport.zoomIn();
    viewport.setActive(false);
    EXPECT_TRUE(viewport.zoomedIn());
    frames.endFrame();
    EXPECT_FALSE(viewport.zoomedIn());

    viewport.zoomIn();
    viewport.setActive(true);
    viewport.setActive(false);
    viewport.setActive(true);
    frames.endFrame();
    EXPECT_TRUE(viewport.zoomedIn());
}

TEST(MediaZoomViewportState, DrivesAnOutsideControllerWithoutOwningIt)
{
    MediaZoomController outside;
    {
        MediaZoomViewportState viewport;
        viewport.setViewportSize({400, 300});
        viewport.setController(&outside);
        QSignalSpy zooms(&viewport, &MediaZoomViewportState::zoomChanged);
        outside.setMatrix(mediaZoomMatrix({0, 0}, 2));
        EXPECT_TRUE(viewport.zoomedIn());
        EXPECT_EQ(zooms.count(), 1);
        viewport.resetZoom();
        EXPECT_EQ(outside.matrix(), QMatrix4x4());
        viewport.zoomIn();
    }
    // The viewport is gone; the controller lives on and keeps its matrix.
    EXPECT_NEAR(outside.scale(), 3, 1e-6);
    outside.reset();
}

struct PictureFocusCase {
    const char* name;
    int fillMode;
    QPointF focal;
    QPointF fraction;
};

TEST(PinchZoomMedia, FindsThePointUnderTheFingersOnThePicture)
{
    // A 400 × 200 picture in a 200 × 200 box.
    const PictureFocusCase cases[] = {
        // Fit: drawn 200 × 100 at y 50; (100, 75) is the picture's centre-left quarter.
        {"fit", 1, {100, 75}, {0.5, 0.25}},
        // Crop: the middle 200 × 200 of the picture fills the box.
        {"crop", 2, {100, 100}, {0.5, 0.5}},
        {"crop corner", 2, {0, 0}, {0.25, 0}},
        // Stretch: box fractions are picture fractions.
        {"stretch", 0, {50, 150}, {0.25, 0.75}},
        // Pad: drawn at its own size, centred; the box shows its middle.
        {"pad", 6, {0, 100}, {0.25, 0.5}},
    };
    for (const PictureFocusCase& c : cases) {
        const PinchFocus focus = pinchFocusOnPicture({400, 200}, c.fillMode, {200, 200}, c.focal, {200, 200});
        EXPECT_EQ(focus.contentSize, QSizeF(400, 200)) << c.name;
        expectPoint(focus.fraction, c.fraction, c.name);
    }
    // No picture size: the base box decides.
    const PinchFocus box = pinchFocusOnPicture({}, 1, {200, 200}, {50, 100}, {200, 400});
    EXPECT_EQ(box.contentSize, QSizeF(200, 400));
    expectPoint(box.fraction, {0.25, 0.25}, "box");
}

TEST(PinchZoomMedia, KeepsTheFocalPointUnderTheFingersWithinTheScaleBounds)
{
    PinchFocus focus;
    focus.contentSize = QSizeF(400, 200);
    focus.fraction = QPointF(0.25, 0.5);
    // In an 800 × 800 viewport the content is 800 × 400 at y 200: the point
    // is (200, 400).
    const QMatrix4x4 twice = pinchZoomMatrix(focus, {800, 800}, {300, 300}, 2, 1, 5);
    expectPoint(twice.map(QPointF(200, 400)), {300, 300}, "kept under the fingers");
    EXPECT_NEAR(mediaZoomScale(twice), 2, 1e-6);
    EXPECT_NEAR(mediaZoomScale(pinchZoomMatrix(focus, {800, 800}, {300, 300}, 9, 1, 5)), 5, 1e-6);
    const QMatrix4x4 below = pinchZoomMatrix(focus, {800, 800}, {300, 300}, 0.2, 1, 5);
    EXPECT_NEAR(mediaZoomScale(below), 1, 1e-6);
    expectPoint(below.map(QPointF(200, 400)), {300, 300}, "at the lower bound");
}

} // namespace
} // namespace vesk
