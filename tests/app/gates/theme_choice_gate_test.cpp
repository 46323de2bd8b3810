#include "app/gates/gate_keys.h"
#include "app/gates/theme_choice_gate.h"
#include "app/gates/theme_choice_options.h"
#include "shared/testing/fake_ui_host.h"
#include "tests/app/gates/gate_fixture.h"
#include "tests/core/state/running_task.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using test::StateHarness;

const QString kPreferenceKey = QStringLiteral("vesk_theme_preference_v1");
const QString kCompletedKey = QStringLiteral("vesk_theme_choice_completed_v1");

class ThemeChoiceGateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(test::signInFresh(h));
        gate = std::make_unique<ThemeChoiceGate>();
        gate->setAppState(h.state.get());
        gate->setUiHost(&host);
    }

    StateHarness h;
    FakeUiHost host;
    std::unique_ptr<ThemeChoiceGate> gate;
};

TEST_F(ThemeChoiceGateTest, AFreshDeviceAfterSignInIsDueAndNamesTheSystemTheme)
{
    EXPECT_TRUE(gate->due());
    EXPECT_EQ(gate->bannerText(), QStringLiteral("Тема: как на устройстве"));
}

TEST_F(ThemeChoiceGateTest, TheBannerNamesTheCurrentPreference)
{
    const struct {
        AppThemePreference preference;
        const char16_t* text;
    } rows[] = {
        {AppThemePreference::System, u"Тема: как на устройстве"},
        {AppThemePreference::Light, u"Тема: светлая"},
        {AppThemePreference::Dark, u"Тема: тёмная"},
    };
    for (const auto& row : rows) {
        h->restoreAppearancePreferences({.themePreference = row.preference});
        EXPECT_EQ(gate->bannerText(), QString::fromUtf16(row.text)) << appThemePreferenceName(row.preference).toStdString();
        EXPECT_TRUE(gate->due());
    }
}

TEST_F(ThemeChoiceGateTest, NotDueWithoutASessionOrOnceTheChoiceWasMade)
{
    StateHarness signedOut;
    ThemeChoiceGate outside;
    outside.setAppState(signedOut.state.get());
    EXPECT_FALSE(outside.due());

    h->restoreAppearancePreferences({.themeChoiceCompleted = true});
    EXPECT_FALSE(gate->due());
}

TEST_F(ThemeChoiceGateTest, KeepingTheCurrentThemeMarksTheChoiceMadeForGood)
{
    QSignalSpy changes(gate.get(), &ThemeChoiceGate::changed);
    blockingWait(gate->keepCurrentTheme());
    EXPECT_EQ(h->themePreference(), AppThemePreference::System);
    EXPECT_TRUE(h->themeChoiceCompleted());
    EXPECT_FALSE(gate->due());
    EXPECT_GE(changes.count(), 1);
    EXPECT_EQ(h.preferences->getString(kPreferenceKey), QStringLiteral("system"));
    EXPECT_EQ(h.preferences->getBool(kCompletedKey), true);
    // The next start reads the choice back: the banner does not return.
    EXPECT_TRUE(AppAppearancePreferences::fromPreferences(*h.preferences).themeChoiceCompleted);
    EXPECT_EQ(host.countOf(QStringLiteral("push")), 0);
}

TEST_F(ThemeChoiceGateTest, KeepingALightThemeKeepsLight)
{
    h->restoreAppearancePreferences({.themePreference = AppThemePreference::Light});
    blockingWait(gate->keepCurrentTheme());
    EXPECT_EQ(h->themePreference(), AppThemePreference::Light);
    EXPECT_EQ(h.preferences->getString(kPreferenceKey), QStringLiteral("light"));
    EXPECT_FALSE(gate->due());
}

TEST_F(ThemeChoiceGateTest, TheSheetShowsTheThreeOptionsInOrder)
{
    host.scriptAnswer(ThemeChoiceGate::sheetRouteName(), QVariant());
    blockingWait(gate->chooseTheme());
    ASSERT_EQ(host.countOf(QStringLiteral("push")), 1);
    const RouteRequest& request = host.calls().first().request;
    EXPECT_EQ(request.kind, RouteKind::Sheet);
    EXPECT_EQ(request.url, QUrl(QStringLiteral("qrc:/Vesk/App/ThemeChoiceSheet.qml")));
    EXPECT_TRUE(request.scrollControlled);
    const QVariantList tiles = request.properties.value(QStringLiteral("tiles")).toList();
    ASSERT_EQ(tiles.size(), 3);
    const struct {
        const char16_t* objectName;
        const char16_t* preference;
        const char16_t* title;
        const char16_t* subtitle;
    } expected[] = {
        {u"theme-choice-system-option", u"system", u"Как на устройстве", u"Автоматически вместе с системой"},
        {u"theme-choice-light", u"light", u"Светлая", u"Светлый фон и тёмный текст"},
        {u"theme-choice-dark", u"dark", u"Тёмная", u"Комфортно при слабом освещении"},
    };
    for (int i = 0; i < 3; ++i) {
        const QVariantMap tile = tiles[i].toMap();
        EXPECT_EQ(tile.value(QStringLiteral("objectName")).toString(), QString::fromUtf16(expected[i].objectName));
        EXPECT_EQ(tile.value(QStringLiteral("preference")).toString(), QString::fromUtf16(expected[i].preference));
        EXPECT_EQ(tile.value(QStringLiteral("title")).toString(), QString::fromUtf16(expected[i].title));
        EXPECT_EQ(tile.value(QStringLiteral("subtitle")).toString(), QString::fromUtf16(expected[i].subtitle));
        EXPECT_FALSE(tile.value(QStringLiteral("icon")).toString().isEmpty());
    }
}

TEST_F(ThemeChoiceGateTest, ChoosingDarkAppliesItAndTheBannerGoes)
{
    host.scriptAnswer(ThemeChoiceGate::sheetRouteName(), QStringLiteral("dark"));
    blockingWait(gate->chooseTheme());
    EXPECT_EQ(h->themePreference(), AppThemePreference::Dark);
    EXPECT_TRUE(h->themeChoiceCompleted());
    EXPECT_FALSE(gate->due());
    EXPECT_EQ(h.preferences->getString(kPreferenceKey), QStringLiteral("dark"));
    EXPECT_EQ(h.preferences->getBool(kCompletedKey), true);
}

TEST_F(ThemeChoiceGateTest, ClosingTheSheetWithoutAPreferenceChangesNothing)
{
    // "Закрыть", a tap outside or back give no value; anything else that is
    // not a preference's name is no choice either.
    const QVariant results[] = {QVariant(), QStringLiteral("Тёмная"), QStringLiteral(" dark"), QVariant(2), QVariant(true)};
    for (const QVariant& result : results) {
        FakeUiHost sheetHost;
        sheetHost.scriptAnswer(ThemeChoiceGate::sheetRouteName(), result);
        gate->setUiHost(&sheetHost);
        blockingWait(gate->chooseTheme());
        EXPECT_EQ(sheetHost.countOf(QStringLiteral("push")), 1);
        EXPECT_EQ(h->themePreference(), AppThemePreference::System) << result.toString().toStdString();
        EXPECT_FALSE(h->themeChoiceCompleted());
        EXPECT_TRUE(gate->due());
        EXPECT_FALSE(h.preferences->contains(kPreferenceKey));
        EXPECT_FALSE(h.preferences->contains(kCompletedKey));
    }
}

TEST_F(ThemeChoiceGateTest, APreferenceThatArrivesAfterTheGateWentIsDropped)
{
    test::Running<void> choosing(gate->chooseTheme());
    ASSERT_EQ(host.openRoutes().size(), 1);
    const RouteId sheet = host.top();
    gate.reset();
    host.answer(sheet, QStringLiteral("dark"));
    ASSERT_TRUE(choosing.finish());
    EXPECT_FALSE(choosing.failed()) << choosing.failure().toStdString();
    EXPECT_EQ(h->themePreference(), AppThemePreference::System);
    EXPECT_FALSE(h->themeChoiceCompleted());
}

TEST_F(ThemeChoiceGateTest, WithoutANavigatorNothingOpens)
{
    gate->setUiHost(nullptr);
    blockingWait(gate->chooseTheme());
    EXPECT_TRUE(gate->due());
}

TEST_F(ThemeChoiceGateTest, TheLockHidesTheBannerAndUnlockingBringsItBack)
{
    ASSERT_TRUE(blockingWait(h->appPasscode().setAppPasscode(test::kPasscode)));
    ASSERT_TRUE(gate->due());
    QSignalSpy changes(gate.get(), &ThemeChoiceGate::changed);
    h->appPasscode().lockApp();
    EXPECT_TRUE(h->appLocked());
    EXPECT_FALSE(gate->due());
    EXPECT_GE(changes.count(), 1);
    ASSERT_TRUE(blockingWait(h->appPasscode().unlockApp(test::kPasscode)));
    EXPECT_TRUE(gate->due());
    EXPECT_EQ(gate->bannerText(), QStringLiteral("Тема: как на устройстве"));
}

TEST(ThemeChoiceKeys, OptionKeysFollowTheirFamily)
{
    EXPECT_EQ(gate_keys::themeChoiceOption(QStringLiteral("system-option")), QStringLiteral("theme-choice-system-option"));
    EXPECT_EQ(GateKeys::themeChoiceBanner(), QStringLiteral("theme-choice-banner"));
    EXPECT_EQ(GateKeys::themeChoiceChange(), QStringLiteral("theme-choice-change"));
    EXPECT_EQ(GateKeys::themeChoiceSystem(), QStringLiteral("theme-choice-system"));
    EXPECT_EQ(GateKeys::themeChoiceDialog(), QStringLiteral("theme-choice-dialog"));
}

} // namespace
} // namespace vesk
