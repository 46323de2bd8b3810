#include "core/api/account_bound_tolvane_api.h"
#include "core/api/binding/backend_binding_bootstrap.h"
#include "core/api/binding/backend_binding_resolutions.h"
#include "core/api/binding/in_flight_request_counter.h"
#include "core/api/routes/backend_route_state.h"
#include "core/api/routes/vesk_route_controller.h"
#include "core/storage/in_memory_preferences_store.h"
#include "core/storage/in_memory_secure_store.h"
#include "core/api/tolvane_api.h"
#include "core/api/tolvane_api_exception.h"
#include "core/util/async/blocking_wait.h"
#include "core/util/clock.h"
#include "core/json/json_writer.h"
#include "core/util/errors.h"
#include "tests/core/api/binding/binding_envelopes.h"
#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"
#include "tests/support/wait_until.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <variant>

namespace vesk {
namespace {

using test::FakeService;
using test::ScriptedResponse;

template<typename T>
struct Pending {
    std::shared_ptr<std::variant<std::monostate, T, std::exception_ptr>> outcome
        = std::make_shared<std::variant<std::monostate, T, std::exception_ptr>>();
    [[nodiscard]] bool done() const { return outcome->index() != 0; }
    [[nodiscard]] bool succeeded() const { return outcome->index() == 1; }
};

template<typename T>
QCoro::Task<void> keep(QCoro::Task<T> task, std::shared_ptr<std::variant<std::monostate, T, std::exception_ptr>> outcome)
{
    try {
        *outcome = co_await std::move(task);
    } catch (...) {
        *outcome = std::current_exception();
    }
}

template<typename T>
Pending<T> start(QCoro::Task<T> task)
{
    Pending<T> pending;
    [[maybe_unused]] QCoro::Task<void> running = keep<T>(std::move(task), pending.outcome);
    return pending;
}

QString failureOf(const std::function<void()>& action)
{
    try {
        action();
        return QStringLiteral("no failure");
    } catch (const VeskError& error) {
        return error.toString();
    }
}

template<typename T>
QString failureOf(QCoro::Task<T> task)
{
    try {
        (void)blockingWait(std::move(task));
        return QStringLiteral("no failure");
    } catch (const VeskError& error) {
        return error.toString();
    }
}

VeskNetworkRoute boundRoute(const QString& id, const QString& host)
{
    return VeskNetworkRoute(id, 1, QUrl(QStringLiteral("https://%1/api").arg(host)),
                            QUrl(QStringLiteral("wss://%1/ws/events/").arg(host)));
}

VerifiedBackendBinding binding()
{
    VerifiedBackendBinding b;
    b.channel = QStringLiteral("windows_installer");
    b.releaseId = QStringLiteral("rel-1");
    b.build = 105;
    b.revision = 7;
    b.routes = {boundRoute(QStringLiteral("main"), QStringLiteral("api.vesk.test"))};
    return b;
}

std::string pathsSeen(const FakeService& service)
{
    std::string seen;
    for (const auto& request : service.requests()) {
        seen += request.method.toStdString() + " " + request.target.toStdString() + "\n";
    }
    return seen;
}

const QString kIdleRefusal = QStringLiteral("Bad state: Backend assignment changes require an idle transport");

class TolvaneApiBindingPeerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VESK_REQUIRE_ISOLATED_NETWORK();
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        service.setFallback(ScriptedResponse::json(200, R"({"ok":true})"));
        ASSERT_TRUE(files.isValid());
    }

    static std::shared_ptr<TolvaneApi> makeApi()
    {
        TolvaneApiOptions options;
        options.baseUrl = QStringLiteral("https://api.vesk.test/api");
        auto api = TolvaneApi::create(options);
        api->setToken(QStringLiteral("tok-1"));
        api->setSessionId(QStringLiteral("sess-1"));
        return api;
    }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(files.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        return file.fileName();
    }

    FakeService service;
    QTemporaryDir files;
};

TEST_F(TolvaneApiBindingPeerTest, InstallingWhileAnyRequestIsInFlightIsRefusedAndChangesNothing)
{
    const QString upload = writeFile(QStringLiteral("clip.bin"), QByteArray(4096, 'x'));
    struct Kind {
        const char* name;
        QByteArray method;
        QString path;
        ScriptedResponse answer;
        std::function<Pending<QString>(const std::shared_ptr<TolvaneApi>&)> begin;
    };
    const auto asText = [](QCoro::Task<JsonObject> task) -> QCoro::Task<QString> {
        co_return (co_await std::move(task)).value(u"ok").toBool() ? QStringLiteral("ok") : QStringLiteral("not ok");
    };
    ScriptedResponse heldHead = ScriptedResponse::held(ScriptedResponse::json(200, R"({"ok":true})"));
    ScriptedResponse heldBody = ScriptedResponse::text(200, QByteArray(64 * 1024, 'd'), "application/octet-stream");
    heldBody.hold = ScriptedResponse::Hold::InBody;
    heldBody.holdAfterBytes = 1024;
    const std::vector<Kind> kinds{
        {"GET", "GET", QStringLiteral("/api/feed/"), heldHead,
         [asText](const std::shared_ptr<TolvaneApi>& api) { return start(asText(api->getJson(QStringLiteral("/feed/")))); }},
        {"POST", "POST", QStringLiteral("/api/posts/"), heldHead,
         [asText](const std::shared_ptr<TolvaneApi>& api) {
             return start(asText(api->postJson(QStringLiteral("/posts/"), JsonObject{{QStringLiteral("text"), QStringLiteral("hi")}})));
         }},
        {"upload", "POST", QStringLiteral("/api/clips/"), heldHead,
         [asText, upload](const std::shared_ptr<TolvaneApi>& api) {
             return start(asText(api->postMultipart(QStringLiteral("/clips/"), {{QStringLiteral("video"), upload}},
                                                    {{QStringLiteral("title"), QStringLiteral("t")}})));
         }},
        {"download", "GET", QStringLiteral("/api/files/7/"), heldBody,
         [](const std::shared_ptr<TolvaneApi>& api) { return start(api->downloadToTemporaryFile(QStringLiteral("/files/7/"))); }},
    };
    int held = 0;
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        service.enqueue(kind.method, kind.path, kind.answer);
        auto api = makeApi();
        Pending<QString> running = kind.begin(api);
        ++held;
        ASSERT_TRUE(test::waitUntil([&] { return service.holdsReached() == held; }));
        EXPECT_GE(api->inFlightRequests().count(), 1);

        EXPECT_EQ(failureOf([&api] { api->installBackendBinding(binding()); }), kIdleRefusal);
        EXPECT_FALSE(api->backendRouteState().binding.has_value());
        EXPECT_FALSE(api->backendRouteState().required);
        EXPECT_EQ(api->routeController().currentRoute().id(), QStringLiteral("bootstrap-primary"));

        service.releaseHeld();
        ASSERT_TRUE(test::waitUntil([&running] { return running.done(); }));
        ASSERT_TRUE(running.succeeded());
        if (kind.name == std::string("download")) {
            const QString path = std::get<QString>(*running.outcome);
            EXPECT_EQ(QFileInfo(path).size(), 64 * 1024);
            QFile::remove(path);
        }
        // The request went out on the plain path, whole.
        EXPECT_EQ(service.requestsTo(kind.path).size(), 1);
        ASSERT_TRUE(test::waitUntil([&api] { return api->inFlightRequests().count() == 0; }));
        api->installBackendBinding(binding());
        EXPECT_EQ(api->backendRouteState().binding->releaseId, QStringLiteral("rel-1"));
        EXPECT_EQ(api->routeController().currentRoute().id(), QStringLiteral("main"));
    }
}

TEST_F(TolvaneApiBindingPeerTest, ARequestOfAViewAlsoKeepsTheBindingFromChanging)
{
    auto api = makeApi();
    auto view = api->boundToAccount([] { return true; });
    service.enqueue("GET", QStringLiteral("/api/feed/"), ScriptedResponse::held(ScriptedResponse::json(200, R"({"ok":true})")));
    auto running = start(view->getJson(QStringLiteral("/feed/")));
    ASSERT_TRUE(service.waitForHeld(1));
    EXPECT_EQ(failureOf([&api] { api->installBackendBinding(binding()); }), kIdleRefusal);
    service.releaseHeld();
    ASSERT_TRUE(test::waitUntil([&running] { return running.done(); }));
    EXPECT_TRUE(running.succeeded());
    api->installBackendBinding(binding());
}

TEST_F(TolvaneApiBindingPeerTest, ABoundClientRewritesApiPathsAndSendsTheBindingHeaders)
{
    auto api = makeApi();
    api->installBackendBinding(binding());
    (void)blockingWait(api->getJson(QStringLiteral("/feed/?page=2")));
    (void)blockingWait(api->postJson(QStringLiteral("/posts/")));
    (void)blockingWait(api->getJson(QStringLiteral("/network/routes/manifest/")));
    (void)blockingWait(api->getJson(QStringLiteral("/backend/binding/resolve/?channel=windows_installer&build=105&contract=1")));

    const auto feed = service.requestsTo(QStringLiteral("/api/_backend/rel-1/feed/"));
    ASSERT_EQ(feed.size(), 1);
    EXPECT_EQ(feed[0].rawQuery, QByteArray("page=2"));
    EXPECT_EQ(feed[0].headers.value("X-Vesk-App-Build"), QByteArray("105"));
    EXPECT_EQ(feed[0].headers.value("X-Vesk-App-Channel"), QByteArray("windows_installer"));
    EXPECT_EQ(feed[0].headers.value("X-Vesk-App-Contract"), QByteArray("1"));
    EXPECT_EQ(feed[0].headers.value("X-Vesk-Backend-Revision"), QByteArray("7"));
    EXPECT_EQ(feed[0].headers.value("authorization"), QByteArray("Token tok-1"));
    EXPECT_EQ(service.requestsTo(QStringLiteral("/api/_backend/rel-1/posts/")).size(), 1);
    EXPECT_TRUE(service.requestsTo(QStringLiteral("/api/feed/")).isEmpty());

    // Backend-control requests keep the plain path and carry neither
    // authorisation nor binding headers.
    for (const QString& path : {QStringLiteral("/api/network/routes/manifest/"), QStringLiteral("/api/backend/binding/resolve/")}) {
        SCOPED_TRACE(path.toStdString());
        const auto control = service.requestsTo(path);
        ASSERT_EQ(control.size(), 1);
        EXPECT_FALSE(control[0].headers.contains("authorization"));
        EXPECT_FALSE(control[0].headers.contains("X-Vesk-Session"));
        EXPECT_FALSE(control[0].headers.contains("X-Vesk-App-Build"));
        EXPECT_FALSE(control[0].headers.contains("X-Vesk-Backend-Revision"));
    }
    // An explicit release path is never sent.
    EXPECT_EQ(failureOf(api->getJson(QStringLiteral("/_backend/rel-2/feed/"))),
              QStringLiteral("TolvaneApiException(0): Explicit backend paths are not accepted"));
}

TEST_F(TolvaneApiBindingPeerTest, RequiredWithoutABindingFailsBeforeSendingExceptBackendControl)
{
    auto api = makeApi();
    api->requireBackendBinding();
    EXPECT_EQ(failureOf(api->getJson(QStringLiteral("/feed/"))), QStringLiteral("TolvaneApiException(503): backend_binding_unavailable"));
    EXPECT_EQ(failureOf(api->postJson(QStringLiteral("/posts/"))), QStringLiteral("TolvaneApiException(503): backend_binding_unavailable"));
    EXPECT_EQ(failureOf(api->downloadToTemporaryFile(QStringLiteral("/files/7/"))),
              QStringLiteral("TolvaneApiException(503): backend_binding_unavailable"));
    EXPECT_TRUE(service.requests().isEmpty()) << pathsSeen(service);
    (void)blockingWait(api->getJson(QStringLiteral("/backend/binding/resolve/?channel=windows_installer&build=105&contract=1")));
    ASSERT_EQ(service.requests().size(), 1);
    EXPECT_EQ(service.requests()[0].path, QStringLiteral("/api/backend/binding/resolve/"));
    EXPECT_FALSE(service.requests()[0].headers.contains("authorization"));
}

TEST_F(TolvaneApiBindingPeerTest, SuspendingABoundClientMakesTheNextRequestFailWith503)
{
    auto api = makeApi();
    api->installBackendBinding(binding());
    (void)blockingWait(api->getJson(QStringLiteral("/feed/")));
    api->suspendBackendBinding();
    EXPECT_FALSE(api->backendRouteState().binding.has_value());
    EXPECT_TRUE(api->backendRouteState().required);
    EXPECT_EQ(failureOf(api->getJson(QStringLiteral("/feed/"))), QStringLiteral("TolvaneApiException(503): backend_binding_unavailable"));
    EXPECT_EQ(service.requests().size(), 1);
    // A view shares the state.
    auto view = api->boundToAccount([] { return true; });
    EXPECT_EQ(failureOf(view->getJson(QStringLiteral("/feed/"))), QStringLiteral("TolvaneApiException(503): backend_binding_unavailable"));
}

TEST_F(TolvaneApiBindingPeerTest, TheAnonymousClientFollowsTheSameRelease)
{
    auto api = makeApi();
    auto unbound = api->anonymousForCurrentBackend();
    EXPECT_FALSE(unbound->backendRouteState().required);
    EXPECT_EQ(unbound->requestTimeoutMicros(), 5'000'000);
    EXPECT_EQ(unbound->maxJsonBytes(), 262'144);

    api->requireBackendBinding();
    auto required = api->anonymousForCurrentBackend();
    EXPECT_TRUE(required->backendRouteState().required);
    EXPECT_FALSE(required->backendRouteState().binding.has_value());

    api->installBackendBinding(binding());
    auto anonymous = api->anonymousForCurrentBackend();
    EXPECT_NE(&anonymous->backendRouteState(), &api->backendRouteState());
    EXPECT_FALSE(anonymous->token().has_value());
    (void)blockingWait(anonymous->getJson(QStringLiteral("/public/thing/")));
    const auto seen = service.requestsTo(QStringLiteral("/api/_backend/rel-1/public/thing/"));
    ASSERT_EQ(seen.size(), 1);
    EXPECT_FALSE(seen[0].headers.contains("authorization"));
    EXPECT_EQ(seen[0].headers.value("X-Vesk-Backend-Revision"), QByteArray("7"));
    // Suspending the source leaves the separate client bound.
    api->suspendBackendBinding();
    EXPECT_TRUE(anonymous->backendRouteState().binding.has_value());
}

TEST_F(TolvaneApiBindingPeerTest, ResolvedThroughTheServiceThenInstalled)
{
    const JsonObject envelope = test::signedBinding(test::bindingPayload(QStringLiteral("rel-1"), 9));
    service.on("GET", QStringLiteral("/api/backend/binding/resolve/"), ScriptedResponse::json(200, writeJson(envelope)));
    FakeClock clock(Instant::fromSeconds(test::kBindingNowSeconds));
    auto secure = std::make_shared<InMemorySecureStore>();
    auto preferences = std::make_shared<InMemoryPreferencesStore>();
    BackendBindingBootstrap bootstrap(*BackendBindingVerifier::fromEnvironment(clock), secure,
                                      std::make_shared<BackendBindingResolutions>());

    auto api = makeApi();
    api->requireBackendBinding();
    std::weak_ptr<TolvaneApi> weak = api;
    BackendBindingBootstrap::Fetch fetch = [weak]() -> QCoro::Task<JsonObject> {
        return weak.lock()->getJson(BackendBindingBootstrap::resolvePath(test::bindingChannel(), test::kBindingBuild));
    };
    const VerifiedBackendBinding resolved = blockingWait(bootstrap.resolve(
        test::bindingAppVersion(), test::kBindingBuild, test::bindingChannel(), fetch, preferences, api->baseUrl()));
    const auto resolve = service.requestsTo(QStringLiteral("/api/backend/binding/resolve/"));
    ASSERT_EQ(resolve.size(), 1);
    EXPECT_EQ(resolve[0].rawQuery, QByteArray("channel=windows_installer&build=105&contract=1"));

    // The resolving request is over once its answer is read: install at once.
    EXPECT_EQ(api->inFlightRequests().count(), 0);
    api->installBackendBinding(resolved);
    (void)blockingWait(api->getJson(QStringLiteral("/feed/")));
    const auto feed = service.requestsTo(QStringLiteral("/api/_backend/rel-1/feed/"));
    ASSERT_EQ(feed.size(), 1);
    EXPECT_EQ(feed[0].headers.value("X-Vesk-Backend-Revision"), QByteArray("9"));
}

} // namespace
} // namespace vesk
