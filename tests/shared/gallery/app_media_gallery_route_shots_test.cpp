// The gallery opened through its opener over a page of a real navigator,
// kept as pictures in both palettes (under Xvfb by its own ctest entry,
// offscreen otherwise), taken once the black barrier has fully faded in.
#include "shared/gallery/open_app_media_gallery.h"
#include "shared/navigation/tolvane_navigator.h"
#include "shared/testing/page_shot.h"

#include "tests/support/qml_harness.h"
#include "tests/support/task_probe.h"
#include "tests/support/test_build_paths.h"

#include <QGuiApplication>
#include <QQuickItem>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <tuple>

namespace vesk {
namespace {

using namespace Qt::StringLiterals;

PostMediaItem posterVideo()
{
    PostMediaItem::Fields fields;
    fields.mediaType = u"video"_s;
    fields.videoUrl = u"https://media.example/v.mp4"_s;
    fields.posterUrl = u"demo://горы"_s;
    return PostMediaItem(fields);
}

struct RouteShotCase {
    const char* name;
    QStringList urls;
    std::function<AppMediaGalleryOptions()> options;
    // An element that must be shown before the grab.
    const char* shownKey;
};

// Mean grey of a square around a point.
int meanGreyNear(const QImage& image, QPoint centre, int half)
{
    int sum = 0;
    int n = 0;
    for (int y = centre.y() - half; y <= centre.y() + half; ++y)
        for (int x = centre.x() - half; x <= centre.x() + half; ++x, ++n)
            sum += qGray(image.pixel(x, y));
    return sum / n;
}

class GalleryRouteShots : public testing::TestWithParam<std::tuple<RouteShotCase, bool>> {};

TEST_P(GalleryRouteShots, OverAPage)
{
    const auto& [shotCase, dark] = GetParam();
    std::shared_ptr<test::TaskProbe<void>> opened;
    QString counter;
    QPointF closeCentre;
    bool homeShown = false;
    PageShot shot;
    shot.url = QUrl(u"qrc:/gallery_pages/GalleryOverPage.qml"_s);
    shot.dark = dark;
    shot.size = QSize(520, 900);
    shot.ready = [&](QObject* root) {
        auto* item = qobject_cast<QQuickItem*>(root);
        auto* navigator = root->property("navigator").value<TolvaneNavigator*>();
        if (!item || !navigator || !test::findVisualItem(item, u"gallery-home-page"_s))
            return false;
        if (!opened) {
            opened = std::make_shared<test::TaskProbe<void>>(
                openAppMediaGallery(*navigator, shotCase.urls, shotCase.options()));
            return false;
        }
        QQuickItem* barrier = test::findVisualItem(item, u"route-barrier-%1"_s.arg(navigator->currentRouteId()));
        QQuickItem* shown = test::findVisualItem(item, QString::fromLatin1(shotCase.shownKey));
        if (!barrier || barrier->opacity() < 1.0 || !shown || !shown->isVisible())
            return false;
        QQuickItem* pill = test::findVisualItem(item, u"app-media-gallery-counter"_s);
        counter = pill && pill->isVisible() ? pill->property("text").toString() : QString();
        // The route lets the page below stay built and drawn.
        QQuickItem* home = test::findVisualItem(item, u"gallery-home-page"_s);
        homeShown = home->isVisible();
        QQuickItem* close = test::findVisualItem(item, u"app-media-gallery-close"_s);
        closeCentre = close ? close->mapToScene(QPointF(close->width() / 2, close->height() / 2)) : QPointF();
        return true;
    };
    const QString name = u"gallery-route-%1-%2"_s.arg(QString::fromLatin1(shotCase.name), QGuiApplication::platformName());
    const QImage image = shootPage(shot, vesk::test::artifactFolder(), name);
    ASSERT_FALSE(image.isNull());
    ASSERT_TRUE(opened);
    EXPECT_TRUE(homeShown);
    // The close button stands out of the picture.
    EXPECT_FALSE(closeCentre.isNull());
    EXPECT_GT(meanGreyNear(image, closeCentre.toPoint(), 10), 8);
    if (shotCase.urls.size() >= 2) {
        EXPECT_EQ(counter, u"1 из %1"_s.arg(shotCase.urls.size()));
    } else {
        EXPECT_EQ(counter, QString());
    }
    if (QString::fromLatin1(shotCase.name) == u"video"_s) {
        EXPECT_GT(meanGreyNear(image, QPoint(260, 450), 3), 200); // the white play mark
    }
}

INSTANTIATE_TEST_SUITE_P(Palettes, GalleryRouteShots,
    testing::Combine(
        testing::Values(
            RouteShotCase{"picture", {u"demo://горы"_s, u"demo://море"_s},
                [] {
                    AppMediaGalleryOptions options;
                    options.menuActions = [](UiHost&, int) {
                        return QList<AppMediaGalleryAction>{{u"share"_s, u"Поделиться"_s, {}}};
                    };
                    return options;
                },
                "app-media-gallery-image-0"},
            RouteShotCase{"mature", {u"demo://горы"_s},
                [] { return AppMediaGalleryOptions{.matureContent = true}; }, "mature-content-reveal"},
            RouteShotCase{"video", {u"https://media.example/v.mp4"_s, u"demo://море"_s},
                [] { return AppMediaGalleryOptions{.mediaItems = {posterVideo(), {}}}; },
                "app-media-gallery-video-stand-in-0"}),
        testing::Values(false, true)),
    [](const testing::TestParamInfo<std::tuple<RouteShotCase, bool>>& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Dark" : "Light");
    });

} // namespace
} // namespace vesk
