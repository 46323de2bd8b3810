// The person picker offscreen, opened through the navigator in a signed-in
// scope: local matches under one typed character, a chosen person given
// once the sheet has closed, and nothing when the account changed meanwhile.
#include "core/state/app_state.h"
#include "core/state/app_state_scope.h"
#include "core/state/app_state_services.h"
#include "core/state/parts/account_parts.h"
#include "core/state/people/people_directory.h"
#include "core/storage/in_memory_preferences_store.h"
#include "core/storage/in_memory_secure_store.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/clock.h"
#include "shared/navigation/tolvane_navigator.h"
#include "shared/services/ui_services.h"
#include "shared/theme/tolvane_theme.h"
#include "shared/user_selection/people_suggestion_source.h"
#include "shared/user_selection/user_selection_sheet.h"
#include "tests/support/core/fake_state_host.h"
#include "tests/support/qml_harness.h"
#include "tests/support/task_probe.h"
#include "tests/support/test_build_paths.h"
#include "tests/support/wait_until.h"

#include <QAccessible>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Vesk_UiPlugin)

namespace vesk::test {
namespace {

const QByteArray kRoot = R"(
import QtQuick
import Vesk.Ui
Item {
    width: 480; height: 800
    property alias navigator: nav
    TolvaneNavigator {
        id: nav
        initialUrl: "qrc:/user_selection_pages/HomePage.qml"
    }
    TolvaneNavigatorView { anchors.fill: parent; navigator: nav }
}
)";

class UserSelectionSheetViewTest : public ::testing::Test {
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
        state->setSessionCredentials(QStringLiteral("token-a"), QStringLiteral("Token"), QStringLiteral("session-1"));
        PeopleDirectory& people = state->accountParts().people();
        people.rememberDiscoveredUser(makeUser(QStringLiteral("11"), QStringLiteral("anna"), QStringLiteral("Анна")));
        people.rememberDiscoveredUser(makeUser(QStringLiteral("12"), QStringLiteral("boris"), QStringLiteral("Борис")));
        people.rememberDiscoveredUser(makeUser(QStringLiteral("13"), QStringLiteral("annette"), QStringLiteral("Annette")));
        UiServices::forEngine(&harness.engine())->setTimerSource(timers.get());
        AppStateScope::install(harness.engine(), state.get());
        ASSERT_TRUE(harness.loadText(kRoot)) << harness.errors().toStdString();
        navigator = harness.root()->property("navigator").value<TolvaneNavigator*>();
        ASSERT_NE(navigator, nullptr);
        source = std::make_unique<AppStatePeopleSuggestions>(*state);
    }

    void TearDown() override
    {
        AppStateScope::install(harness.engine(), nullptr);
        UiServices::forEngine(&harness.engine())->setTimerSource(nullptr);
    }

    [[nodiscard]] QQuickItem* shown(const QString& name) const
    {
        QQuickItem* item = harness.findItem(name);
        return item && item->isVisible() ? item : nullptr;
    }

    // Types into the sheet's field and waits for the sheet to have slid in.
    [[nodiscard]] bool typeAndSettle(const QString& text, const QString& expectedRow)
    {
        QQuickItem* field = harness.findItem(QStringLiteral("user-selection-field"));
        if (!field) {
            return false;
        }
        field->setProperty("text", text);
        if (!waitUntil([&] { return shown(expectedRow) != nullptr; })) {
            return false;
        }
        QQuickItem* row = shown(expectedRow);
        return waitUntil([&] {
            const QPointF centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2));
            return centre.y() > 0 && centre.y() < 800;
        });
    }

    FakeClock clock{Instant::fromSeconds(1'800'000'000)};
    std::shared_ptr<FakeTimerSource> timers = std::make_shared<FakeTimerSource>(clock);
    std::unique_ptr<AppState> state;
    QmlHarness harness{QSize(480, 800)};
    TolvaneNavigator* navigator = nullptr;
    std::unique_ptr<AppStatePeopleSuggestions> source;
};

TEST_F(UserSelectionSheetViewTest, OneCharacterListsLocalPeopleAndAChosenOneComesAfterTheSheetCloses)
{
    TaskProbe<std::optional<TolvaneUser>> picked(
        showUserSelection(*navigator, *source, QStringLiteral("Новое сообщение"), {makeUser(QStringLiteral("13"), QStringLiteral("annette"))}));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("user-selection-sheet")) != nullptr; }));
    QQuickItem* sheet = shown(QStringLiteral("user-selection-sheet"));
    // A sheet of its content's height, not of the window's.
    EXPECT_LT(sheet->height(), 800);

    ASSERT_TRUE(typeAndSettle(QStringLiteral("a"), QStringLiteral("user-selection-11")));
    EXPECT_EQ(shown(QStringLiteral("user-selection-13")), nullptr) << "excluded";
    EXPECT_EQ(shown(QStringLiteral("user-selection-12")), nullptr) << "no match";
    QTest::qWait(400);
    ASSERT_TRUE(harness.click(QStringLiteral("user-selection-11")));
    ASSERT_TRUE(picked.wait());
    ASSERT_FALSE(picked.failed()) << picked.errorText().toStdString();
    ASSERT_TRUE(picked.value().has_value());
    EXPECT_EQ(picked.value()->username(), QStringLiteral("anna"));
    EXPECT_EQ(harness.findItem(QStringLiteral("user-selection-sheet")), nullptr) << "the answer comes after the sheet has gone";
}

// A screen reader hears a row by the person's title, not as an unnamed button.
TEST_F(UserSelectionSheetViewTest, ARowIsNamedForScreenReadersByItsTitle)
{
    TaskProbe<std::optional<TolvaneUser>> picked(showUserSelection(*navigator, *source, QStringLiteral("Новое сообщение"), {}));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("user-selection-sheet")) != nullptr; }));
    ASSERT_TRUE(typeAndSettle(QStringLiteral("b"), QStringLiteral("user-selection-12")));
    QQuickItem* row = shown(QStringLiteral("user-selection-12"));
    ASSERT_NE(row, nullptr);
    QQuickItem* card = row->findChild<QQuickItem*>(QStringLiteral("user-selection-tile-card"));
    ASSERT_NE(card, nullptr);
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(card);
    ASSERT_NE(a11y, nullptr);
    EXPECT_EQ(a11y->text(QAccessible::Name), row->property("title").toString());
    EXPECT_FALSE(a11y->text(QAccessible::Name).isEmpty());
}

TEST_F(UserSelectionSheetViewTest, APersonChosenAfterTheAccountChangedGivesNothing)
{
    TaskProbe<std::optional<TolvaneUser>> picked(showUserSelection(*navigator, *source, QStringLiteral("Выбор")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("user-selection-sheet")) != nullptr; }));
    ASSERT_TRUE(typeAndSettle(QStringLiteral("b"), QStringLiteral("user-selection-12")));
    QTest::qWait(400);
    state->setSessionCredentials(std::nullopt, QString(), std::nullopt);
    ASSERT_TRUE(harness.click(QStringLiteral("user-selection-12")));
    ASSERT_TRUE(picked.wait());
    ASSERT_FALSE(picked.failed()) << picked.errorText().toStdString();
    EXPECT_FALSE(picked.value().has_value());
}

// The open sheet with local matches, kept as a picture in each palette (under
// Xvfb by its own ctest entry, offscreen otherwise).
class UserSelectionSheetShots : public UserSelectionSheetViewTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        UiServices::forEngine(&harness.engine())->theme().setDark(GetParam());
        UserSelectionSheetViewTest::SetUp();
    }
};

TEST_P(UserSelectionSheetShots, TheOpenSheetTakesThePalette)
{
    const bool dark = GetParam();
    TaskProbe<std::optional<TolvaneUser>> picked(showUserSelection(*navigator, *source, QStringLiteral("Новое сообщение")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("user-selection-sheet")) != nullptr; }));
    ASSERT_TRUE(typeAndSettle(QStringLiteral("a"), QStringLiteral("user-selection-11")));
    QTest::qWait(500);
    const QImage shot = harness.grab();
    ASSERT_FALSE(shot.isNull());
    QDir().mkpath(vesk::test::artifactFolder());
    const QString name = QStringLiteral("selection-sheet-%1-%2.png")
                             .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"), QGuiApplication::platformName());
    EXPECT_TRUE(shot.save(vesk::test::artifactFolder() + u'/' + name));

    // The sheet's surface follows the palette: bright in the light one, dim in the dark one.
    QQuickItem* sheet = shown(QStringLiteral("user-selection-sheet"));
    ASSERT_NE(sheet, nullptr);
    const QRectF area = sheet->mapRectToScene(QRectF(0, 0, sheet->width(), sheet->height()))
                            .intersected(QRectF(0, 0, shot.width(), shot.height()));
    ASSERT_FALSE(area.isEmpty());
    double lightness = 0;
    int samples = 0;
    for (int y = int(area.top()); y < int(area.bottom()); y += 4) {
        for (int x = int(area.left()); x < int(area.right()); x += 4) {
            lightness += shot.pixelColor(x, y).lightnessF();
            ++samples;
        }
    }
    ASSERT_GT(samples, 0);
    lightness /= samples;
    if (dark) {
        EXPECT_LT(lightness, 0.4);
    } else {
        EXPECT_GT(lightness, 0.6);
    }
    ASSERT_TRUE(harness.click(QStringLiteral("user-selection-11")));
    ASSERT_TRUE(picked.wait());
}

INSTANTIATE_TEST_SUITE_P(Palettes, UserSelectionSheetShots, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Dark" : "Light"; });

} // namespace
} // namespace vesk::test
