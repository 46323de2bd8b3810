// The avatar's colours, initial and name, and the demo art's themes and
// painter, in plain C++.
#include "core/models/tolvane_user.h"
#include "shared/avatar/avatar_rules.h"
#include "shared/demo/demo_scene.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(AvatarRules, ColoursFollowTheSeedTable)
{
    struct Row {
        QString seed;
        QRgb first;
        QRgb second;
    };
    // k = (sum of the units + 5) mod 6.
    const Row rows[] = {
        {QStringLiteral("::"), 0xFF5262F5, 0xFF5262F5},            // 58+58 = 116, 121 mod 6 = 1
        {QStringLiteral(""), 0xFF111827, 0xFF5262F5},              // 17 mod 6 = 5
        {QStringLiteral("a"), 0xFF397BFF, 0xFF5262F5},             // 97 + 5 = 102, k 0
        {QStringLiteral("b"), 0xFF5262F5, 0xFF5262F5},             // k 1
        {QStringLiteral("c"), 0xFF5262F5, 0xFFFF2D8D},             // k 2
        {QStringLiteral("d"), 0xFFFF2D8D, 0xFFFF4E3D},             // k 3
        {QStringLiteral("e"), 0xFF0EA5E9, 0xFF16A34A},             // k 4
        {QStringLiteral("f"), 0xFF111827, 0xFF5262F5},             // k 5
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.seed.left(8).toStdString());
        const AvatarColorPair pair = avatarColors(row.seed);
        EXPECT_EQ(pair.first.rgba(), row.first);
        EXPECT_EQ(pair.second.rgba(), row.second);
    }
}

TEST(AvatarRules, ALongSeedSumsInSixtyFourBits)
{
    // 17 + 31 * 0xFFFF * 100000 overflows 32 bits; mod 6 it is 5.
    const QString seed = QString(QChar(0xFFFF)).repeated(100000);
    EXPECT_EQ((17 + 31LL * 0xFFFF * 100000) % 6, 5);
    EXPECT_EQ(avatarColors(seed).first.rgba(), 0xFF111827u);
}

TEST(AvatarRules, OneUserAlwaysGetsTheSamePairAndTheSeedJoinsTheThreeFields)
{
    TolvaneUser::Fields fields;
    fields.id = QStringLiteral("42");
    fields.displayName = QStringLiteral("Анна");
    fields.username = QStringLiteral("anna");
    const TolvaneUser user(fields);
    EXPECT_EQ(avatarSeed(user), QStringLiteral("anna:Анна:42"));
    EXPECT_EQ(avatarColors(avatarSeed(user)), avatarColors(avatarSeed(TolvaneUser(fields))));
}

TEST(AvatarRules, TheInitialIsTheFirstGraphemeUpperCasedElseV)
{
    struct Row {
        QString name;
        QString initial;
    };
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    const Row rows[] = {
        {QString(), QStringLiteral("V")},
        {QStringLiteral("анна"), QStringLiteral("А")},
        {QStringLiteral("   "), QStringLiteral(" ")},
        {family + QStringLiteral(" семья"), family},
        {QStringLiteral("e\u0301mile"), QStringLiteral("E\u0301")},
        {QStringLiteral("\U0001F1F7\U0001F1FA флаг"), QStringLiteral("\U0001F1F7\U0001F1FA")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        EXPECT_EQ(avatarInitial(row.name), row.initial);
    }
}

TEST(AvatarRules, TheAvatarIsAnnouncedWithTheNameElseTheUsername)
{
    EXPECT_EQ(avatarAccessibleName(QStringLiteral("Анна"), QStringLiteral("anna")), QStringLiteral("Аватар Анна"));
    EXPECT_EQ(avatarAccessibleName(QString(), QStringLiteral("anna")), QStringLiteral("Аватар anna"));
    EXPECT_EQ(avatarAccessibleName(QStringLiteral("  "), QStringLiteral("anna")), QStringLiteral("Аватар anna"));
}

TEST(DemoArt, TheFirstMatchingRuleChoosesTheTheme)
{
    struct Row {
        const char* reference;
        DemoTheme theme;
    };
    const Row rows[] = {
        {"demo://city-mountain", DemoTheme::City},
        {"demo://MUSIC-night", DemoTheme::Stage},
        {"demo://stage", DemoTheme::Stage},
        {"demo://north/snow", DemoTheme::Mountains},
        {"demo://mountain-kitchen", DemoTheme::Mountains},
        {"demo://Home", DemoTheme::Kitchen},
        {"demo://kitchen", DemoTheme::Kitchen},
        {"demo://abc", DemoTheme::Studio},
        {"", DemoTheme::Studio},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.reference);
        EXPECT_EQ(demoThemeOf(QString::fromUtf8(row.reference)), row.theme);
    }
    EXPECT_EQ(demoSpritePanel(DemoTheme::City), 0);
    EXPECT_EQ(demoSpritePanel(DemoTheme::Studio), 4);
}

QImage painted(DemoTheme theme, QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintDemoScene(painter, QSizeF(size), theme);
    return image;
}

TEST(DemoArt, ThePainterDrawsTheThemesGradientAndScene)
{
    const QImage city = painted(DemoTheme::City, QSize(400, 300));
    // The top-left corner is the gradient's first colour (the bottom shade
    // is clear at the top).
    const QColor corner = city.pixelColor(0, 0);
    EXPECT_NEAR(corner.red(), 0x0F, 3);
    EXPECT_NEAR(corner.green(), 0x2A, 3);
    EXPECT_NEAR(corner.blue(), 0x5F, 3);
    // The moon at (0.78·w, 0.2·h) brightens what lies under it.
    const QColor moon = city.pixelColor(312, 60);
    const QColor beside = city.pixelColor(312 - 40, 60 - 40);
    EXPECT_GT(moon.lightness(), beside.lightness() + 20);

    // The snow cap of the mountains is near white.
    const QImage mountains = painted(DemoTheme::Mountains, QSize(400, 300));
    EXPECT_GT(mountains.pixelColor(248, 130).lightness(), 200);
    // Every pixel is covered: the gradient fills the canvas.
    for (const DemoTheme theme : {DemoTheme::City, DemoTheme::Stage, DemoTheme::Mountains, DemoTheme::Kitchen,
                                  DemoTheme::Studio}) {
        const QImage image = painted(theme, QSize(40, 30));
        EXPECT_EQ(image.pixelColor(39, 29).alpha(), 255) << int(theme);
    }
}

TEST(DemoArt, AnEmptyCanvasDrawsNothing)
{
    QImage image(10, 10, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintDemoScene(painter, QSizeF(0, 10), DemoTheme::City);
    paintDemoScene(painter, QSizeF(10, -1), DemoTheme::City);
    painter.end();
    EXPECT_EQ(image.pixelColor(5, 5).alpha(), 0);
}

} // namespace
} // namespace vesk
