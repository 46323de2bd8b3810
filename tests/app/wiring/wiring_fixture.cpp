#include "tests/app/wiring/wiring_fixture.h"

#include "app/root/application_root_parts.h"
#include "app/root/tolvane_app_scope.h"
#include "core/json/json_writer.h"
#include "desktop/update_directory.h"
#include "tests/support/network_isolation.h"
#include "tests/support/wait_until.h"

#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Vesk_AppPlugin)
Q_IMPORT_QML_PLUGIN(Vesk_UiPlugin)
Q_IMPORT_QML_PLUGIN(Vesk_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Vesk_LegalPlugin)
Q_IMPORT_QML_PLUGIN(Vesk_AuthPlugin)

namespace vesk::test {

using namespace std::chrono_literals;

void WiringTest::SetUp()
{
    VESK_REQUIRE_ISOLATED_NETWORK();
    ASSERT_TRUE(api.start()) << api.errorString().toStdString();
    ASSERT_TRUE(home.isValid());
    folder = updateDirectory(home.path()).value_or(QString());
    ASSERT_FALSE(folder.isEmpty());
}

void WiringTest::TearDown()
{
    // The QML first (it holds the root), then what lives on the root's messenger.
    qml.reset();
    m_recorders.clear();
    appInfo.reset();
    if (root) {
        EXPECT_TRUE(root->spawnErrors.isEmpty()) << root->spawnErrors.join(u'\n').toStdString();
    }
    root.reset();
}

void WiringTest::start(qint64 build, std::function<void(ScriptedAppInfo&)> script)
{
    RootHarness::Options options;
    options.parts = applicationRootParts();
    options.beforeCreate = [this, build, script](RootHarness& harness) {
        // The release policies are dated.
        harness.clock.setNow(Instant::fromSeconds(1'800'000'000));
        appInfo = std::make_unique<ScriptedAppInfo>(harness.messenger);
        appInfo->answerInfo(desktopInfo(folder, build));
        if (script) {
            script(*appInfo);
        }
    };
    root = std::make_unique<RootHarness>(std::move(options));
}

bool WiringTest::waitLoaded()
{
    return waitUntil([this] { return !root->state().loading(); }, 10s);
}

bool WiringTest::showRoot()
{
    qml = std::make_unique<QmlHarness>(QSize(1320, 820));
    TolvaneAppScope::install(qml->engine(), root->root.get());
    const bool loaded = qml->load(QUrl(QStringLiteral("qrc:/Vesk/App/Main.qml")));
    EXPECT_TRUE(loaded) << qml->errors().toStdString();
    return loaded;
}

bool WiringTest::waitShown(const QString& name)
{
    return waitUntil([&] {
        root->endFrame();
        QQuickItem* item = qml->findItem(name);
        return item && item->isVisible();
    });
}

void WiringTest::recordChannel(const QString& channel)
{
    auto recorder = std::make_unique<MethodChannel>(channel, &root->messenger);
    recorder->setMethodCallHandler([this, channel](const MethodCall& call, MethodResult result) {
        channelCalls.append({channel, call.method});
        result.notImplemented();
    });
    m_recorders.push_back(std::move(recorder));
}

QStringList WiringTest::methods(const QString& channel) const
{
    QStringList names;
    for (const ChannelCall& call : channelCalls) {
        if (call.channel == channel) {
            names.append(call.method);
        }
    }
    return names;
}

void WiringTest::publish(const ReleaseSpec& spec)
{
    JsonObject config;
    config.insert(QStringLiteral("app_release"), JsonValue(releasePolicy(spec)));
    api.on("GET", QStringLiteral("/api/public/config/"), ScriptedResponse::json(200, writeJson(JsonValue(config))));
}

int WiringTest::requestsUnder(const QString& prefix) const
{
    int count = 0;
    for (const RecordedRequest& request : api.requests()) {
        if (request.path.startsWith(prefix)) {
            ++count;
        }
    }
    return count;
}

} // namespace vesk::test
