#include "shared/services/ui_services.h"
#include "shared/theme/tolvane_theme.h"

#include "tests/support/qml_harness.h"
#include "tests/support/wait_until.h"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace vesk {
namespace {

const QByteArray kViews = R"(
import QtQuick
import Vesk.Ui
Rectangle {
    id: page
    width: 480; height: 900
    color: TolvaneTheme.bg
    property int presses: 0
    property int sectionTaps: 0
    Column {
        width: parent.width
        spacing: 8
        AccentButton { objectName: "accent-check"; label: "  "; icon: "check_rounded"; action: () => page.presses++ }
        AccentButton { objectName: "accent-add"; label: ""; icon: "add_rounded"; action: () => page.presses++ }
        AccentButton { objectName: "accent-disabled"; label: "Отправить"; icon: "send_rounded" }
        SoftIconButton { objectName: "soft-circle"; icon: "close_rounded"; action: () => {} }
        SoftIconButton { objectName: "soft-icon-only"; icon: "search_rounded"; label: "Поиск по ленте"; iconOnly: true }
        SoftIconButton { objectName: "soft-tooltip"; icon: "search_rounded"; label: "Поиск"; tooltip: "Найти людей"; iconOnly: true; action: () => {} }
        SoftIconButton { objectName: "soft-pill"; icon: "tune_rounded"; label: "Фильтры"; selected: true }
        FunctionalSection {
            objectName: "section"
            width: parent.width
            icon: "lock_rounded"
            title: "Безопасность"
            subtitle: "Код-пароль и сеансы"
            TolvaneButton { objectName: "section-child"; text: "Сменить пароль"; onClicked: page.sectionTaps++ }
        }
        EmptyState { objectName: "empty-no-action"; width: parent.width; icon: "inbox_rounded"; title: "Пусто"; message: "Здесь ничего нет"; actionLabel: "Обновить" }
        EmptyState { objectName: "empty-action"; width: parent.width; icon: "inbox_rounded"; title: "Пусто"; message: "Здесь ничего нет"; actionLabel: "Обновить"; action: () => page.presses++ }
        GlassPanel { objectName: "glass"; width: parent.width; radius: 24; inset: 16; TolvaneText { text: "Карточка" } }
        ThinFeedDivider { objectName: "divider" }
    }
}
)";

// Whether any pixel of the item's area on the shot differs from the colour.
bool paintsOver(const QImage& shot, const QQuickItem* item, const QColor& ground)
{
    const QRect area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toRect() & shot.rect();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (shot.pixelColor(x, y) != ground) {
                return true;
            }
        }
    }
    return false;
}

QAccessibleInterface* accessible(QQuickItem* item)
{
    return item ? QAccessible::queryAccessibleInterface(item) : nullptr;
}

class KitViewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        theme().setWindowWidth(400);
        ASSERT_TRUE(harness.loadText(kViews)) << harness.errors().toStdString();
    }
    TolvaneTheme& theme() { return UiServices::forEngine(&harness.engine())->theme(); }
    QQuickItem* item(const char* name) { return harness.findItem(QString::fromLatin1(name)); }
    int presses() { return harness.root()->property("presses").toInt(); }
    // Whether a click on the item ran its action, once.
    bool clickRunsAction(QQuickItem* target)
    {
        const int before = presses();
        harness.click(target);
        return presses() == before + 1;
    }

    test::QmlHarness harness{QSize(480, 900)};
};

TEST_F(KitViewsTest, AnAccentButtonWithABlankLabelAnnouncesItsIcon)
{
    struct Case {
        const char* name;
        const char* announced;
    };
    for (const Case& c : {Case{"accent-check", "Действие"}, Case{"accent-add", "Добавить"}}) {
        SCOPED_TRACE(c.name);
        QQuickItem* button = item(c.name);
        ASSERT_NE(button, nullptr);
        QAccessibleInterface* a11y = accessible(button);
        ASSERT_NE(a11y, nullptr);
        EXPECT_EQ(a11y->role(), QAccessible::Button);
        EXPECT_EQ(a11y->text(QAccessible::Name), QString::fromUtf8(c.announced));
        EXPECT_FALSE(a11y->state().disabled);
        // The icon alone, and the content is not read apart.
        EXPECT_FALSE(harness.findItem(QString::fromLatin1(c.name) + QStringLiteral("-label"))->isVisible());
        EXPECT_TRUE(harness.findItem(QString::fromLatin1(c.name) + QStringLiteral("-icon"))->isVisible());
        EXPECT_EQ(a11y->childCount(), 0);
        EXPECT_TRUE(clickRunsAction(button));
    }
}

TEST_F(KitViewsTest, AnAccentButtonWithoutActionIsMutedOnTheLineColourAndIgnoresClicks)
{
    QQuickItem* button = item("accent-disabled");
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isEnabled());
    QAccessibleInterface* a11y = accessible(button);
    ASSERT_NE(a11y, nullptr);
    EXPECT_TRUE(a11y->state().disabled);
    EXPECT_EQ(a11y->text(QAccessible::Name), QStringLiteral("Отправить"));
    EXPECT_EQ(button->property("foreground").value<QColor>(), theme().muted());
    const QImage shot = harness.grab();
    const QPointF corner = button->mapToScene(QPointF(6, button->height() / 2));
    EXPECT_EQ(shot.pixelColor(corner.toPoint()), theme().line());
    EXPECT_FALSE(clickRunsAction(button));
}

TEST_F(KitViewsTest, ASoftIconButtonTakesTheMetricsControlHeight)
{
    struct Case {
        double windowWidth;
        double controlHeight;
    };
    for (const Case c : {Case{340, 48}, Case{1320, 60}}) {
        SCOPED_TRACE(c.windowWidth);
        theme().setWindowWidth(c.windowWidth);
        ASSERT_DOUBLE_EQ(theme().metrics().controlHeight(), c.controlHeight);
        for (const char* name : {"soft-circle", "soft-icon-only", "soft-tooltip"}) {
            SCOPED_TRACE(name);
            QQuickItem* button = item(name);
            ASSERT_NE(button, nullptr);
            EXPECT_DOUBLE_EQ(button->width(), c.controlHeight);
            EXPECT_DOUBLE_EQ(button->height(), c.controlHeight);
            QQuickItem* icon = harness.findItem(QString::fromLatin1(name) + QStringLiteral("-icon"));
            ASSERT_NE(icon, nullptr);
            EXPECT_GE(icon->width(), 20);
            EXPECT_LE(icon->width(), 22);
        }
        EXPECT_GE(item("soft-pill")->height(), c.controlHeight);
    }
}

TEST_F(KitViewsTest, ASoftIconButtonIconOnlyIsRoundAndItsTooltipWins)
{
    QQuickItem* iconOnly = item("soft-icon-only");
    ASSERT_NE(iconOnly, nullptr);
    EXPECT_TRUE(iconOnly->property("circular").toBool());
    EXPECT_EQ(iconOnly->property("text").toString(), QStringLiteral("Поиск по ленте"));
    EXPECT_EQ(accessible(iconOnly)->text(QAccessible::Name), QStringLiteral("Поиск по ленте"));
    EXPECT_TRUE(accessible(iconOnly)->state().disabled);

    QQuickItem* tooltip = item("soft-tooltip");
    EXPECT_TRUE(tooltip->property("circular").toBool());
    EXPECT_EQ(accessible(tooltip)->text(QAccessible::Name), QStringLiteral("Найти людей"));
    // The tooltip is made on hover, with the same text.
    EXPECT_EQ(harness.findObject(QStringLiteral("soft-tooltip-tooltip-popup")), nullptr);
    QTest::mouseMove(harness.window(), tooltip->mapToScene(QPointF(tooltip->width() / 2, tooltip->height() / 2)).toPoint());
    ASSERT_TRUE(test::waitUntil([&] { return harness.findObject(QStringLiteral("soft-tooltip-tooltip-popup")); }));
    QObject* popup = harness.findObject(QStringLiteral("soft-tooltip-tooltip-popup"));
    EXPECT_EQ(popup->property("text").toString(), QStringLiteral("Найти людей"));
    ASSERT_TRUE(test::waitUntil([&] { return popup->property("opened").toBool(); }));

    // Without an action both forms draw their content in the disabled colour.
    const QColor disabled = theme().data().disabledColor;
    EXPECT_EQ(item("soft-icon-only-icon")->property("color").value<QColor>(), disabled);
    EXPECT_EQ(item("soft-pill-icon")->property("color").value<QColor>(), disabled);
    EXPECT_NE(item("soft-tooltip-icon")->property("color").value<QColor>(), disabled);

    QQuickItem* pill = item("soft-pill");
    EXPECT_FALSE(pill->property("circular").toBool());
    EXPECT_GT(pill->width(), pill->height());
    EXPECT_TRUE(accessible(pill)->state().selected);
    EXPECT_EQ(accessible(pill)->text(QAccessible::Name), QStringLiteral("Фильтры"));
}

TEST_F(KitViewsTest, ACollapsedSectionHidesItsChildUntilTheHeaderIsTapped)
{
    QQuickItem* section = item("section");
    QQuickItem* child = item("section-child");
    QQuickItem* body = item("section-body");
    QQuickItem* arrow = item("section-arrow");
    QQuickItem* header = item("section-header");
    ASSERT_TRUE(section && child && body && arrow && header);
    EXPECT_FALSE(section->property("expanded").toBool());
    EXPECT_FALSE(body->isVisible());
    EXPECT_FALSE(child->isVisible());
    EXPECT_DOUBLE_EQ(body->height(), 0);
    EXPECT_DOUBLE_EQ(arrow->rotation(), 0);
    EXPECT_FALSE(harness.click(child));
    EXPECT_EQ(harness.root()->property("sectionTaps").toInt(), 0);
    QAccessibleInterface* a11y = accessible(header);
    ASSERT_NE(a11y, nullptr);
    EXPECT_EQ(a11y->role(), QAccessible::Button);
    EXPECT_EQ(a11y->text(QAccessible::Name), QStringLiteral("Безопасность"));
    EXPECT_TRUE(a11y->state().expandable);
    EXPECT_FALSE(a11y->state().expanded);

    ASSERT_TRUE(harness.click(header));
    EXPECT_TRUE(section->property("expanded").toBool());
    EXPECT_TRUE(a11y->state().expanded);
    ASSERT_TRUE(test::waitUntil([&] { return arrow->rotation() == 180 && body->height() > child->height(); }));
    EXPECT_TRUE(child->isVisible());
    ASSERT_TRUE(harness.click(child));
    EXPECT_EQ(harness.root()->property("sectionTaps").toInt(), 1);

    // Collapsed again: hidden once the body has closed.
    ASSERT_TRUE(harness.click(header));
    ASSERT_TRUE(test::waitUntil([&] { return !body->isVisible(); }));
    EXPECT_FALSE(child->isVisible());
    EXPECT_DOUBLE_EQ(arrow->rotation(), 0);
}

TEST_F(KitViewsTest, AnEmptyStateShowsItsButtonOnlyWithAnAction)
{
    QQuickItem* without = item("empty-no-action-action");
    QQuickItem* with = item("empty-action-action");
    ASSERT_TRUE(without && with);
    EXPECT_FALSE(without->isVisible());
    EXPECT_TRUE(with->isVisible());
    EXPECT_LE(with->width(), 280);
    EXPECT_TRUE(clickRunsAction(with));
}

TEST_F(KitViewsTest, AGlassPanelHasABorderOnlyInTheDarkPalette)
{
    QQuickItem* box = item("glass-box");
    ASSERT_NE(box, nullptr);
    theme().setDark(false);
    EXPECT_EQ(box->property("border").value<QObject*>()->property("width").toDouble(), 0);
    EXPECT_EQ(box->property("color").value<QColor>(), theme().surface());
    theme().setDark(true);
    QObject* border = box->property("border").value<QObject*>();
    EXPECT_EQ(border->property("width").toDouble(), 1);
    EXPECT_EQ(border->property("color").value<QColor>(), theme().glassLine());
    EXPECT_EQ(box->property("color").value<QColor>(), theme().surface());
}

// Run twice by CTest: in the ordinary process and with QT_SCALE_FACTOR=2.
TEST_F(KitViewsTest, ThinFeedDividerIsOneDevicePixel)
{
    QQuickItem* divider = item("divider");
    ASSERT_NE(divider, nullptr);
    const double ratio = harness.window()->devicePixelRatio();
    EXPECT_DOUBLE_EQ(divider->height(), 1 / ratio);
    EXPECT_DOUBLE_EQ(divider->width(), 480);
    if (qEnvironmentVariable("QT_SCALE_FACTOR") == u"2") {
        EXPECT_DOUBLE_EQ(ratio, 2);
        EXPECT_DOUBLE_EQ(divider->height(), 0.5);
    }
    EXPECT_EQ(divider->property("color").value<QColor>(), theme().line());
}

QStringList g_warnings;

void recordWarning(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg) {
        g_warnings.append(message);
    }
}

TEST(TolvaneIconView, AnUnknownNameDrawsNothingAndWarnsOnce)
{
    test::QmlHarness harness(QSize(200, 100));
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordWarning);
    const bool loaded = harness.loadText(R"(
import QtQuick
import Vesk.Ui
Row {
    TolvaneIcon { objectName: "known"; name: "poll_rounded" }
    TolvaneIcon { objectName: "unknown"; name: "no_such_icon_rounded" }
    TolvaneIcon { name: "no_such_icon_rounded" }
    TolvaneIcon { objectName: "own"; name: TolvaneIcons.shareIcon }
}
)");
    qInstallMessageHandler(previous);
    ASSERT_TRUE(loaded) << harness.errors().toStdString();
    EXPECT_EQ(g_warnings.filter(QStringLiteral("no_such_icon_rounded")).size(), 1) << g_warnings.join(u'\n').toStdString();
    EXPECT_EQ(harness.findItem(QStringLiteral("known"))->property("glyph").toString(), QString(QChar(0xe801)));
    EXPECT_EQ(harness.findItem(QStringLiteral("unknown"))->property("glyph").toString(), QString());
    EXPECT_EQ(harness.findItem(QStringLiteral("own"))->property("glyph").toString(), QString());
    EXPECT_TRUE(harness.findItem(QStringLiteral("own"))->property("ownShare").toBool());
    // Nothing of the unknown icon is drawn: its area stays the window's colour.
    const QImage shot = harness.grab();
    const QColor ground = shot.pixelColor(199, 99);
    EXPECT_FALSE(paintsOver(shot, harness.findItem(QStringLiteral("unknown")), ground));
    EXPECT_TRUE(paintsOver(shot, harness.findItem(QStringLiteral("known")), ground));
    EXPECT_TRUE(paintsOver(shot, harness.findItem(QStringLiteral("own")), ground));
}

const QByteArray kScaffold = R"(
import QtQuick
import Vesk.Ui
AppScaffold {
    objectName: "page"
    width: 480; height: 700
    title: "Настройки"
    leading: SoftIconButton { icon: "arrow_back_rounded"; action: () => {} }
    trailing: SoftIconButton { icon: "more_vert_rounded"; action: () => {} }
    Rectangle { objectName: "page-content"; anchors.fill: parent; color: "red" }
}
)";

TEST(AppScaffoldView, TheOverlayHeaderLetsTheBodyReachTheTopEdge)
{
    test::QmlHarness harness(QSize(480, 700));
    TolvaneTheme& theme = UiServices::forEngine(&harness.engine())->theme();
    theme.setWindowWidth(480);
    ASSERT_TRUE(harness.loadText(kScaffold)) << harness.errors().toStdString();
    QQuickItem* page = harness.findItem(QStringLiteral("page"));
    QQuickItem* header = harness.findItem(QStringLiteral("page-header"));
    QQuickItem* content = harness.findItem(QStringLiteral("page-content"));
    QQuickItem* title = harness.findItem(QStringLiteral("page-title"));
    ASSERT_TRUE(page && header && content && title);
    // Normal: the body below the header row, the title after the leading button and 10 pixels.
    const double inset = theme.metrics().horizontalPadding();
    EXPECT_DOUBLE_EQ(content->mapToScene(QPointF()).y(), header->height());
    EXPECT_NEAR(title->mapToScene(QPointF()).x(), inset + theme.metrics().controlHeight() + 10, 0.01);
    EXPECT_GT(header->height(), theme.metrics().controlHeight());
    EXPECT_EQ(page->property("color").value<QColor>(), theme.bg());

    page->setProperty("overlayHeader", true);
    EXPECT_DOUBLE_EQ(content->mapToScene(QPointF()).y(), 0);
    EXPECT_DOUBLE_EQ(content->height(), 700);
    EXPECT_DOUBLE_EQ(header->mapToScene(QPointF()).y(), 0);
    // The header floats over the body: it is drawn above it.
    const QImage shot = harness.grab();
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_TRUE(paintsOver(shot, title, QColor(Qt::red)));
}

} // namespace
} // namespace vesk
