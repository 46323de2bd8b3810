#include "core/state/app_state_scope.h"
#include "core/util/errors.h"
#include "tests/core/state/state_harness.h"
#include "tests/support/wait_until.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Vesk_StatePlugin)

namespace vesk {
namespace {

using test::StateHarness;

TEST(AppStateScope, QmlSeesTheInstalledStateAndFollowsItsChanges)
{
    StateHarness h;
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    AppStateScope::install(engine, h.state.get());
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
import Vesk.State
QtObject {
    property bool loading: AppStateScope.state.loading
    property string theme: AppStateScope.state.themePreference
    property bool authenticated: AppStateScope.state.authenticated
}
)",
                      QUrl::fromLocalFile(QStringLiteral("/scope-test/Scope.qml")));
    test::waitUntil([&] { return !component.isLoading(); });
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    EXPECT_EQ(engine.singletonInstance<AppStateScope*>(qmlTypeId("Vesk.State", 1, 0, "AppStateScope")),
              AppStateScope::forEngine(&engine));
    EXPECT_TRUE(object->property("loading").toBool());
    EXPECT_EQ(object->property("theme").toString(), QStringLiteral("system"));
    h->setSessionCredentials(QStringLiteral("tok"), QStringLiteral("Token"), std::nullopt);
    h->restoreAppearancePreferences(AppAppearancePreferences{.themePreference = AppThemePreference::Dark});
    h->emit();
    EXPECT_TRUE(object->property("authenticated").toBool());
    EXPECT_EQ(object->property("theme").toString(), QStringLiteral("dark"));

    // C++ view states made by this engine find the same state.
    EXPECT_EQ(&AppStateScope::of(object.get()), h.state.get());
}

TEST(AppStateScope, OfWithoutAScopeIsAProgrammingError)
{
    QObject plain;
    EXPECT_THROW((void)AppStateScope::of(&plain), StateError);
    EXPECT_THROW((void)AppStateScope::of(nullptr), StateError);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nQtObject {}", QUrl::fromLocalFile(QStringLiteral("/scope-test/Plain.qml")));
    test::waitUntil([&] { return !component.isLoading(); });
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    EXPECT_THROW((void)AppStateScope::of(object.get()), StateError);
    // A state that went away leaves no dangling pointer behind.
    {
        StateHarness h;
        AppStateScope::install(engine, h.state.get());
        EXPECT_EQ(&AppStateScope::of(object.get()), h.state.get());
    }
    EXPECT_EQ(AppStateScope::forEngine(&engine)->state(), nullptr);
    EXPECT_THROW((void)AppStateScope::of(object.get()), StateError);
}

} // namespace
} // namespace vesk
