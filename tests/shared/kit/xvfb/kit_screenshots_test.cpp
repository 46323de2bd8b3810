#include "shared/services/ui_services.h"
#include "shared/theme/tolvane_theme.h"

#include "core/json/json_parser.h"
#include "tests/support/qml_harness.h"
#include "tests/support/test_build_paths.h"

#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Vesk_UiPlugin)

namespace vesk {
namespace {

struct Palette {
    const char* name;
    bool dark;
};

const Palette kPalettes[] = {{"light", false}, {"dark", true}};

QImage shoot(test::QmlHarness& harness, const QString& name)
{
    QTest::qWait(700);
    const QImage image = harness.grab();
    QDir().mkpath(vesk::test::artifactFolder());
    const QString path = vesk::test::artifactFolder() + u'/' + name + QStringLiteral(".png");
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    return image;
}

// How many pixels of the image carry the accent colour (the kit's one brand colour).
int accentPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            if (image.pixel(x, y) == 0xFF5262F5u) {
                ++count;
            }
        }
    }
    return count;
}

TEST(KitScreenshots, TheKitSamplePageInBothPalettes)
{
    for (const Palette& palette : kPalettes) {
        SCOPED_TRACE(palette.name);
        test::QmlHarness harness(QSize(1320, 1040));
        TolvaneTheme& theme = UiServices::forEngine(&harness.engine())->theme();
        theme.setDark(palette.dark);
        ASSERT_TRUE(harness.load(QUrl(QStringLiteral("qrc:/kit_sample/KitSample.qml"))))
            << harness.errors().toStdString();
        EXPECT_EQ(harness.window()->rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL);
        const QImage image = shoot(harness, QStringLiteral("kit-%1").arg(QLatin1String(palette.name)));
        ASSERT_EQ(image.size(), QSize(1320, 1040));
        EXPECT_EQ(image.pixelColor(2, 1030), theme.bg());
        EXPECT_GT(accentPixels(image), 500);
    }
}

const char* const kOpen = R"({"id": 1, "question": "Куда поедем этим летом?",
  "description": "Голосование продлится до пятницы.", "total_votes": 21, "is_anonymous": false,
  "can_close": true, "allow_suggestions": true,
  "options": [{"id": 1, "text": "На море", "votes": 12, "selected": true}, {"id": 2, "text": "В горы", "votes": 7},
              {"id": 3, "text": "Останемся в городе и будем гулять по паркам", "votes": 2}]})";
const char* const kClosed = R"({"id": 2, "question": "Лучший фильм года?", "total_votes": 112, "is_closed": true,
  "options": [{"id": 1, "text": "Первый", "votes": 80}, {"id": 2, "text": "Второй", "votes": 32}]})";
const char* const kMultiple = R"({"id": 3, "question": "Что взять в поход?", "allows_multiple": true,
  "total_votes": 22, "allow_suggestions": true, "can_close": true,
  "options": [{"id": 1, "text": "Палатку", "votes": 10, "selected": true}, {"id": 2, "text": "Гитару", "votes": 4},
              {"id": 3, "text": "Термос", "votes": 8, "selected": true}]})";
const char* const kClosedMultiple = R"({"id": 4, "question": "Какие темы интересны?", "allows_multiple": true,
  "is_closed": true, "results_hidden": true, "total_votes": 0,
  "options": [{"id": 1, "text": "Кино"}, {"id": 2, "text": "Музыка"}]})";

TEST(KitScreenshots, ThePollCardNormalAndCompactOpenAndClosedInBothPalettes)
{
    for (const Palette& palette : kPalettes) {
        SCOPED_TRACE(palette.name);
        test::QmlHarness harness(QSize(960, 1080));
        TolvaneTheme& theme = UiServices::forEngine(&harness.engine())->theme();
        theme.setDark(palette.dark);
        const auto poll = [](const char* json) { return QVariant::fromValue(parseJson(QByteArrayView(json)).toObject()); };
        ASSERT_TRUE(harness.load(QUrl(QStringLiteral("qrc:/kit_sample/PollSamples.qml")),
                                 {{QStringLiteral("openPoll"), poll(kOpen)},
                                  {QStringLiteral("closedPoll"), poll(kClosed)},
                                  {QStringLiteral("multiplePoll"), poll(kMultiple)},
                                  {QStringLiteral("closedMultiplePoll"), poll(kClosedMultiple)}}))
            << harness.errors().toStdString();
        const QImage image = shoot(harness, QStringLiteral("poll-%1").arg(QLatin1String(palette.name)));
        EXPECT_EQ(image.pixelColor(2, 1070), theme.bg());
        EXPECT_GT(accentPixels(image), 300);
    }
}

} // namespace
} // namespace vesk
