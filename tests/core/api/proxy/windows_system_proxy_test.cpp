#include "core/api/proxy/app_info_proxy_query.h"
#include "core/api/proxy/windows_system_proxy.h"
#include "core/api/tolvane_api.h"
#include "core/util/async/blocking_wait.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/async/qt_timer_source.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"
#include "tests/support/tinyproxy_peer.h"
#include "tests/support/wait_until.h"

#include <QElapsedTimer>
#include <QVariantMap>
#include <gtest/gtest.h>

#include <optional>

namespace vesk {
namespace {

// The desktop side of "tolvane/app_info" as a test scripts it.
class ScriptedAppInfo {
public:
    enum class Mode { Answer, Error, NotImplemented, Hold };

    explicit ScriptedAppInfo(BinaryMessenger& messenger)
        : m_channel(QStringLiteral("tolvane/app_info"), &messenger)
    {
        m_channel.setMethodCallHandler([this](const MethodCall& call, MethodResult result) {
            ++calls;
            EXPECT_EQ(call.method, QStringLiteral("getSystemProxy"));
            switch (mode) {
            case Mode::Answer:
                result.success(answer);
                break;
            case Mode::Error:
                result.error(QStringLiteral("proxy_unavailable"), QStringLiteral("No settings"));
                break;
            case Mode::NotImplemented:
                result.notImplemented();
                break;
            case Mode::Hold:
                held.push_back(result);
                break;
            }
        });
    }

    Mode mode = Mode::Answer;
    QVariant answer;
    int calls = 0;
    std::vector<MethodResult> held;

private:
    MethodChannel m_channel;
};

QVariantMap settings(const QString& proxy, const QString& bypass)
{
    QVariantMap map;
    map.insert(QStringLiteral("proxy"), proxy);
    map.insert(QStringLiteral("bypass"), bypass);
    return map;
}

class WindowsSystemProxyTest : public ::testing::Test {
protected:
    void TearDown() override { HttpOverrides::setCurrent(nullptr); }

    std::shared_ptr<WindowsSystemProxy> makeProxy(std::shared_ptr<TimerSource> timers = std::make_shared<QtTimerSource>(),
                                                  QProcessEnvironment environment = QProcessEnvironment())
    {
        return std::make_shared<WindowsSystemProxy>(WindowsSystemProxyOptions{
            .query = appInfoSystemProxyQuery(&messenger), .timers = std::move(timers), .environment = environment});
    }

    // Outlives the overrides, which TearDown drops.
    FakeClock clock;
    BinaryMessenger messenger;
    ScriptedAppInfo desktop{messenger};
};

TEST_F(WindowsSystemProxyTest, ReloadTakesTheAnswerAndKeepsTheLastSettingsOnEveryFailure)
{
    auto proxy = makeProxy();
    EXPECT_EQ(proxy->proxy(), QString());
    EXPECT_EQ(proxy->bypass(), QString());

    desktop.answer = settings(QStringLiteral("p.corp:3128"), QStringLiteral("<local>;*.corp"));
    blockingWait(proxy->reload());
    EXPECT_EQ(proxy->proxy(), QStringLiteral("p.corp:3128"));
    EXPECT_EQ(proxy->bypass(), QStringLiteral("<local>;*.corp"));

    desktop.mode = ScriptedAppInfo::Mode::Error;
    blockingWait(proxy->reload());
    desktop.mode = ScriptedAppInfo::Mode::NotImplemented;
    blockingWait(proxy->reload());
    EXPECT_EQ(desktop.calls, 3);
    EXPECT_EQ(proxy->proxy(), QStringLiteral("p.corp:3128"));
    EXPECT_EQ(proxy->bypass(), QStringLiteral("<local>;*.corp"));

    desktop.mode = ScriptedAppInfo::Mode::Hold;
    QElapsedTimer elapsed;
    elapsed.start();
    blockingWait(proxy->reload());
    EXPECT_GE(elapsed.elapsed(), 590);
    EXPECT_LT(elapsed.elapsed(), 3000);
    EXPECT_EQ(proxy->proxy(), QStringLiteral("p.corp:3128"));
    // The late answer, after the wait gave up, changes nothing.
    desktop.held.front().success(settings(QStringLiteral("late.corp:1"), QString()));
    test::waitUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(proxy->proxy(), QStringLiteral("p.corp:3128"));

    desktop.mode = ScriptedAppInfo::Mode::Answer;
    QVariantMap onlyProxy;
    onlyProxy.insert(QStringLiteral("proxy"), QStringLiteral("only.corp:8080"));
    desktop.answer = onlyProxy;
    blockingWait(proxy->reload());
    EXPECT_EQ(proxy->proxy(), QStringLiteral("only.corp:8080"));
    EXPECT_EQ(proxy->bypass(), QString());

    QVariantMap wrongTypes;
    wrongTypes.insert(QStringLiteral("proxy"), 3128);
    wrongTypes.insert(QStringLiteral("bypass"), QStringLiteral("<local>"));
    desktop.answer = wrongTypes;
    blockingWait(proxy->reload());
    EXPECT_EQ(proxy->proxy(), QString());
    EXPECT_EQ(proxy->bypass(), QStringLiteral("<local>"));

    desktop.answer = QStringLiteral("not a map");
    blockingWait(proxy->reload());
    EXPECT_EQ(proxy->bypass(), QString());

    desktop.answer = settings(QStringLiteral("again.corp:1"), QString());
    blockingWait(proxy->reload());
    EXPECT_EQ(proxy->proxy(), QStringLiteral("again.corp:1"));
}

TEST_F(WindowsSystemProxyTest, NoHandlerOnTheChannelKeepsTheSettings)
{
    auto proxy = makeProxy();
    desktop.answer = settings(QStringLiteral("p.corp:3128"), QString());
    blockingWait(proxy->reload());
    messenger.setMessageHandler(QStringLiteral("tolvane/app_info"), {});
    blockingWait(proxy->reload());
    EXPECT_EQ(proxy->proxy(), QStringLiteral("p.corp:3128"));
}

TEST_F(WindowsSystemProxyTest, InstallLoadsOnceInstallsAndRefreshesEveryFifteenSeconds)
{
    auto timers = std::make_shared<FakeTimerSource>(clock);
    desktop.answer = settings(QStringLiteral("first.corp:1"), QString());
    const std::shared_ptr<WindowsSystemProxy> installed = blockingWait(WindowsSystemProxy::install(
        WindowsSystemProxyOptions{.query = appInfoSystemProxyQuery(&messenger), .timers = timers, .environment = {}}));
    EXPECT_EQ(HttpOverrides::current(), installed);
    EXPECT_EQ(desktop.calls, 1);
    EXPECT_EQ(installed->proxy(), QStringLiteral("first.corp:1"));

    desktop.answer = settings(QStringLiteral("second.corp:2"), QString());
    clock.advance(14'999'000);
    test::waitUntil([] { return false; }, std::chrono::milliseconds(30));
    EXPECT_EQ(desktop.calls, 1);
    clock.advance(1000);
    ASSERT_TRUE(test::waitUntil([&installed] { return installed->proxy() == u"second.corp:2"; }));
    EXPECT_EQ(desktop.calls, 2);

    // A refresh that never gets an answer does not hold up the next one.
    desktop.mode = ScriptedAppInfo::Mode::Hold;
    clock.advance(15'000'000);
    ASSERT_TRUE(test::waitUntil([this] { return desktop.calls == 3; }));
    desktop.mode = ScriptedAppInfo::Mode::Answer;
    desktop.answer = settings(QStringLiteral("third.corp:3"), QString());
    clock.advance(15'000'000);
    ASSERT_TRUE(test::waitUntil([&installed] { return installed->proxy() == u"third.corp:3"; }));
    EXPECT_EQ(desktop.calls, 4);
}

TEST_F(WindowsSystemProxyTest, NoAnswerAtStartMeansNoProxyUntilALaterRefresh)
{
    desktop.mode = ScriptedAppInfo::Mode::Hold;
    QElapsedTimer elapsed;
    elapsed.start();
    const std::shared_ptr<WindowsSystemProxy> installed = blockingWait(WindowsSystemProxy::install(
        WindowsSystemProxyOptions{.query = appInfoSystemProxyQuery(&messenger), .timers = {}, .environment = {}}));
    EXPECT_GE(elapsed.elapsed(), 590);
    EXPECT_LT(elapsed.elapsed(), 3000);
    EXPECT_EQ(HttpOverrides::current(), installed);
    EXPECT_EQ(installed->proxy(), QString());
    EXPECT_EQ(installed->findProxyFromEnvironment(QUrl(QStringLiteral("https://api.vesk.test/")), {}), QStringLiteral("DIRECT"));

    desktop.mode = ScriptedAppInfo::Mode::Answer;
    desktop.answer = settings(QStringLiteral("p.corp:3128"), QString());
    blockingWait(installed->reload());
    EXPECT_EQ(installed->findProxyFromEnvironment(QUrl(QStringLiteral("https://api.vesk.test/")), {}),
              QStringLiteral("PROXY p.corp:3128"));
}

TEST_F(WindowsSystemProxyTest, TheManualChoiceComesFirstAndTheEnvironmentDecidesWithoutOne)
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("https_proxy"), QStringLiteral("http://env.corp:8080"));
    environment.insert(QStringLiteral("no_proxy"), QStringLiteral(".media.vesk.test"));
    auto proxy = makeProxy(std::make_shared<QtTimerSource>(), environment);
    const QUrl api(QStringLiteral("https://api.vesk.test/api/feed/"));
    const QUrl media(QStringLiteral("https://cdn.media.vesk.test/x.jpg"));
    const QUrl realtime(QStringLiteral("wss://api.vesk.test/ws/events/"));

    EXPECT_EQ(proxy->findProxyFromEnvironment(api, environment), QStringLiteral("PROXY env.corp:8080"));
    EXPECT_EQ(proxy->findProxyFromEnvironment(realtime, environment), QStringLiteral("PROXY env.corp:8080"));
    EXPECT_EQ(proxy->findProxyFromEnvironment(media, environment), QStringLiteral("DIRECT"));
    EXPECT_EQ(proxy->proxyFor(api), QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("env.corp"), 8080));
    EXPECT_EQ(proxy->proxyFor(media).type(), QNetworkProxy::NoProxy);

    proxy->applySettings(QStringLiteral("https=manual.corp:3128"), QStringLiteral("cdn.media.vesk.test"));
    EXPECT_EQ(proxy->findProxyFromEnvironment(api, environment), QStringLiteral("PROXY manual.corp:3128"));
    EXPECT_EQ(proxy->findProxyFromEnvironment(media, environment), QStringLiteral("DIRECT"));
    // Only https has a manual item: http falls back to the environment, which has none.
    EXPECT_EQ(proxy->findProxyFromEnvironment(QUrl(QStringLiteral("http://api.vesk.test/")), environment),
              QStringLiteral("DIRECT"));
    // A malformed manual string gives no choice, so the environment's applies.
    proxy->applySettings(QStringLiteral("https=https://manual.corp:3128"), QString());
    EXPECT_EQ(proxy->findProxyFromEnvironment(api, environment), QStringLiteral("PROXY env.corp:8080"));
    // Loopback stays direct whatever either says.
    EXPECT_EQ(proxy->proxyFor(QUrl(QStringLiteral("http://127.0.0.1:9000/hls/"))).type(), QNetworkProxy::NoProxy);
    EXPECT_EQ(proxy->proxyFor(QUrl(QStringLiteral("https://[2001:db8::1]/"))),
              QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("env.corp"), 8080));
}

TEST_F(WindowsSystemProxyTest, ApiRequestsGoThroughTheReportedProxyUnlessBypassed)
{
    VESK_REQUIRE_ISOLATED_NETWORK();
    test::FakeService service;
    ASSERT_TRUE(service.start()) << service.errorString().toStdString();
    service.setFallback(test::ScriptedResponse::json(200, R"({"ok":true})"));
    test::TinyproxyPeer tinyproxy(test::TinyproxyPeer::Options{.extraConfig = "ConnectPort 443\n"});
    QString error;
    ASSERT_TRUE(tinyproxy.start(&error)) << error.toStdString();

    desktop.answer = settings(QStringLiteral("http=127.0.0.1:1;https=127.0.0.1:%1").arg(tinyproxy.port()), QString());
    const std::shared_ptr<WindowsSystemProxy> installed = blockingWait(WindowsSystemProxy::install(
        WindowsSystemProxyOptions{.query = appInfoSystemProxyQuery(&messenger), .timers = {}, .environment = {}}));

    TolvaneApiOptions options;
    options.baseUrl = QStringLiteral("https://api.vesk.test/api");
    auto api = TolvaneApi::create(options);
    EXPECT_TRUE(blockingWait(api->getJson(QStringLiteral("/feed/"))).value(u"ok").toBool());
    ASSERT_TRUE(test::waitUntil([&tinyproxy] { return tinyproxy.log().contains("CONNECT api.vesk.test:443"); }))
        << tinyproxy.log().toStdString();
    api->close();

    desktop.answer = settings(QStringLiteral("https=127.0.0.1:%1").arg(tinyproxy.port()), QStringLiteral("*.vesk.test"));
    blockingWait(installed->reload());
    const qsizetype connects = tinyproxy.log().count("CONNECT ");
    auto direct = TolvaneApi::create(options);
    EXPECT_TRUE(blockingWait(direct->getJson(QStringLiteral("/feed/"))).value(u"ok").toBool());
    EXPECT_EQ(tinyproxy.log().count("CONNECT "), connects);
    EXPECT_EQ(service.requestsTo(QStringLiteral("/api/feed/")).size(), 2);
}

} // namespace
} // namespace vesk
