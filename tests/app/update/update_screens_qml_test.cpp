#include "app/update/update_keys.h"
#include "core/util/async/blocking_wait.h"
#include "tests/app/update/update_root_fixture.h"
#include "tests/support/qml_harness.h"
#include "tests/support/test_build_paths.h"
#include "tests/support/wait_until.h"
#include "shared/services/ui_services.h"
#include "shared/theme/tolvane_theme.h"

#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Vesk_AppPlugin)
Q_IMPORT_QML_PLUGIN(Vesk_UiPlugin)
Q_IMPORT_QML_PLUGIN(Vesk_ShellPlugin)

namespace vesk::test {
namespace {

const QByteArray kOverlayRoot = R"qml(
import QtQuick
import Vesk.App
Item {
    width: 800; height: 600
    required property TolvaneAppUpdates updates
    MandatoryAppUpdateOverlay {
        anchors.fill: parent
        updates: parent.updates
        Rectangle { objectName: "app-child"; anchors.fill: parent; color: "white" }
    }
}
)qml";

const QByteArray kCardRoot = R"qml(
import QtQuick
import Vesk.App
Item {
    width: 800; height: 600
    required property TolvaneAppUpdates updates
    OptionalUpdateProgressCard {
        x: 14; width: parent.width - 28; anchors.bottom: parent.bottom; anchors.bottomMargin: 14
        updates: parent.updates
    }
}
)qml";

const QByteArray kDialogRoot = R"qml(
import QtQuick
import Vesk.App
Item {
    id: host
    width: 500; height: 500
    property var answers: []
    OptionalAppUpdateDialog {
        width: parent.width
        message: "Доступна новая версия <b>VESK</b>"
        versionLine: "Установлено: 2.0.61+161 (161)  •  Доступно: 2.1.0 (170)"
        route: ({ close: function(result) { host.answers = host.answers.concat([result]) } })
    }
}
)qml";

class UpdateScreensTest : public UpdateRootTest {
protected:
    QVariantMap initial() { return {{QStringLiteral("updates"), QVariant::fromValue<QObject*>(updates.get())}}; }

    void showProgress(const char* progressState)
    {
        runtime->setProgress(AppUpdateProgress::of(QString::fromLatin1(progressState), 1024, 4096));
        blockingWait(updates->restoreActiveUpdateProgress());
    }

    static QString key(const char* part) { return update_keys::key(QString::fromLatin1(part)); }
};

struct OverlayCase {
    const char* progress;
    const char* text;
    bool enabled;
};

TEST_F(UpdateScreensTest, OverlayButtonFollowsTheProgress)
{
    publish({.body = body, .forced = true, .minimumBuild = 165});
    check();
    QmlHarness harness(QSize(800, 600));
    ASSERT_TRUE(harness.loadText(kOverlayRoot, initial())) << harness.errors().toStdString();
    QQuickItem* button = harness.findItem(key("mandatory-button"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(harness.findItem(key("mandatory-overlay"))->isVisible());
    EXPECT_FALSE(harness.findItem(QStringLiteral("app-child"))->parentItem()->isEnabled());
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("Обновить"));
    EXPECT_EQ(harness.findItem(key("mandatory-versions"))->property("text").toString(),
              QStringLiteral("Установлено: 2.0.61+161 (161)  •  Доступно: 2.1.0 (170)"));

    const OverlayCase cases[] = {
        {"downloading", "Подготавливаем обновление…", false},
        {"validating", "Подготавливаем обновление…", false},
        {"ready", "Установить", true},
        {"installer_opened", "Установить", true},
        {"failed", "Обновить", true},
    };
    for (const OverlayCase& c : cases) {
        showProgress(c.progress);
        EXPECT_EQ(button->property("text").toString(), QString::fromUtf8(c.text)) << c.progress;
        EXPECT_EQ(button->isEnabled(), c.enabled) << c.progress;
        EXPECT_EQ(harness.findItem(key("mandatory-progress"))->isVisible(), !c.enabled) << c.progress;
    }

    // Lifted by the service: the application is reachable again.
    publish({.body = body});
    check();
    EXPECT_FALSE(harness.findItem(key("mandatory-overlay"))->isVisible());
    EXPECT_TRUE(harness.findItem(QStringLiteral("app-child"))->parentItem()->isEnabled());
}

TEST_F(UpdateScreensTest, CardCannotBeHiddenOnceReadyAndOffersTheRightAction)
{
    publish({.body = body});
    blockingWait(updates->afterFirstLoad());
    runtime->setProgress(AppUpdateProgress::of(QStringLiteral("downloading"), 1024, 4096));
    check();
    QmlHarness harness(QSize(800, 600));
    ASSERT_TRUE(harness.loadText(kCardRoot, initial())) << harness.errors().toStdString();
    ASSERT_NE(harness.findItem(key("card")), nullptr);
    EXPECT_TRUE(harness.findItem(key("card"))->isVisible());
    EXPECT_TRUE(harness.findItem(key("card-close"))->isVisible());
    EXPECT_FALSE(harness.findItem(key("card-button"))->isVisible());
    EXPECT_TRUE(harness.findItem(key("card-progress"))->isVisible());

    // The poll brings "ready" and its label.
    ASSERT_TRUE(updates->updateProgressTimerPending());
    runtime->setProgress(AppUpdateProgress::of(QStringLiteral("ready"), 4096, 4096));
    clock.advance(TolvaneAppUpdates::kProgressPollMicros);
    ASSERT_TRUE(waitUntil([&] { return updates->updateProgress().ready(); }));
    EXPECT_FALSE(harness.findItem(key("card-close"))->isVisible());
    QQuickItem* button = harness.findItem(key("card-button"));
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("Установить"));
    EXPECT_EQ(harness.findItem(key("card-status"))->property("text").toString(),
              QStringLiteral("Обновление загружено и готово к установке."));

    runtime->setProgress(AppUpdateProgress::failedWith(QStringLiteral("Установщик недоступен.")));
    blockingWait(updates->restoreActiveUpdateProgress());
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("Повторить"));
    EXPECT_EQ(harness.findItem(key("card-status"))->property("text").toString(), QStringLiteral("Установщик недоступен."));
    ASSERT_TRUE(harness.click(key("card-close")));
    EXPECT_TRUE(updates->updateCardDismissed());
    EXPECT_FALSE(harness.findItem(key("card"))->isVisible());
}

// After a verified download the desktop program refuses to run the
// installer: the card (optional offer) and the overlay (mandatory offer) say
// so in Russian, in both palettes (kept as screenshots under
// artifacts/update).
struct RefusalScreen {
    const char* name;
    bool mandatory;
    const char* statusKey;
};

class InstallerRefusalScreens : public UpdateScreensTest, public ::testing::WithParamInterface<RefusalScreen> { };

TEST_P(InstallerRefusalScreens, ReadAsRussianInBothPalettes)
{
    const RefusalScreen& screen = GetParam();
    std::unique_ptr<AppInfoChannel> host = serveTheHostsAppInfo();
    ReleaseSpec spec{.body = body};
    if (screen.mandatory) {
        spec.forced = true;
        spec.minimumBuild = 165;
    }
    ASSERT_NO_FATAL_FAILURE(downloadAndInstall(spec));
    ASSERT_TRUE(updates->progressFailed());
    const QString expected =
        QStringLiteral("В этой системе VESK обновляется через собственный пакет приложения, а не через установщик.");
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QmlHarness harness(QSize(800, 600));
        TolvaneTheme& theme = UiServices::forEngine(&harness.engine())->theme();
        theme.setFollowsPlatform(false);
        theme.setDark(dark);
        ASSERT_TRUE(harness.loadText(screen.mandatory ? kOverlayRoot : kCardRoot, initial()))
            << harness.errors().toStdString();
        QQuickItem* status = harness.findItem(key(screen.statusKey));
        ASSERT_NE(status, nullptr);
        EXPECT_TRUE(status->isVisible());
        EXPECT_EQ(status->property("text").toString(), expected);
        waitUntil([] { return false; }, std::chrono::milliseconds(200));
        const QImage image = harness.grab();
        QDir().mkpath(vesk::test::artifactFolder());
        EXPECT_TRUE(image.save(vesk::test::artifactFolder() + QStringLiteral("/update-%1-%2-installer-refused.png")
                                   .arg(QLatin1String(dark ? "dark" : "light"), QLatin1String(screen.name))));
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, InstallerRefusalScreens,
                         ::testing::Values(RefusalScreen{"card", false, "card-status"},
                                           RefusalScreen{"overlay", true, "mandatory-status"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateScreensTest, DialogAnswersLaterAndUpdate)
{
    QmlHarness harness(QSize(500, 500));
    ASSERT_TRUE(harness.loadText(kDialogRoot)) << harness.errors().toStdString();
    EXPECT_EQ(harness.findItem(key("dialog-message"))->property("textFormat").toInt(), int(Qt::PlainText));
    ASSERT_TRUE(harness.click(key("dialog-later")));
    ASSERT_TRUE(harness.click(key("dialog-update")));
    const QVariantList answers = harness.root()->property("answers").toList();
    ASSERT_EQ(answers.size(), 2);
    EXPECT_EQ(answers[0], QVariant(false));
    EXPECT_EQ(answers[1], QVariant(true));
}

} // namespace
} // namespace vesk::test
