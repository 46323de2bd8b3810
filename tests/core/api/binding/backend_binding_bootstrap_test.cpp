#include "core/api/binding/backend_binding_bootstrap.h"
#include "core/api/binding/backend_binding_resolutions.h"
#include "core/api/tolvane_api_exception.h"
#include "core/json/json_writer.h"
#include "core/storage/in_memory_preferences_store.h"
#include "core/storage/in_memory_secure_store.h"
#include "core/util/async/blocking_wait.h"
#include "core/util/async/one_shot.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "tests/core/api/binding/binding_envelopes.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using test::bindingPayload;
using test::kBindingNowSeconds;
using test::signedBinding;

const QString kBase = QStringLiteral("https://api.vesk.test/api");

QString failureOf(QCoro::Task<VerifiedBackendBinding> task)
{
    try {
        (void)blockingWait(std::move(task));
        return QStringLiteral("resolved");
    } catch (const VeskError& error) {
        return error.toString();
    }
}

class BackendBindingBootstrapTest : public ::testing::Test {
protected:
    BackendBindingBootstrapTest()
        : clock(Instant::fromSeconds(kBindingNowSeconds)), secure(std::make_shared<InMemorySecureStore>()),
          preferences(std::make_shared<InMemoryPreferencesStore>()),
          resolutions(std::make_shared<BackendBindingResolutions>())
    {
    }

    [[nodiscard]] BackendBindingBootstrap bootstrap(std::shared_ptr<SecureStore> store) const
    {
        return BackendBindingBootstrap(*BackendBindingVerifier::fromEnvironment(clock), std::move(store), resolutions);
    }
    [[nodiscard]] BackendBindingBootstrap bootstrap() const { return bootstrap(secure); }

    // A fetch that answers `envelope` and counts its calls.
    BackendBindingBootstrap::Fetch answering(JsonObject envelope)
    {
        return [this, envelope]() -> QCoro::Task<JsonObject> {
            ++fetches;
            return [](JsonObject value) -> QCoro::Task<JsonObject> { co_return value; }(envelope);
        };
    }

    BackendBindingBootstrap::Fetch failingWith(std::exception_ptr error)
    {
        return [this, error]() -> QCoro::Task<JsonObject> {
            ++fetches;
            return [](std::exception_ptr e) -> QCoro::Task<JsonObject> {
                std::rethrow_exception(e);
                co_return JsonObject();
            }(error);
        };
    }

    QCoro::Task<VerifiedBackendBinding> resolve(BackendBindingBootstrap::Fetch fetch, qint64 build = test::kBindingBuild)
    {
        return bootstrap().resolve(test::bindingAppVersion(), build, test::bindingChannel(), std::move(fetch),
                                   preferences, kBase);
    }

    [[nodiscard]] QString key() const
    {
        return BackendBindingBootstrap::resolutionKey(kBase, test::bindingChannel(), test::kBindingBuild,
                                                      test::bindingAppVersion());
    }
    [[nodiscard]] QString floorKey() const { return QStringLiteral("vesk.backend_binding.floor.v1:") + key(); }
    [[nodiscard]] QString envelopeKey() const { return QStringLiteral("vesk.backend_binding.envelope.v1:") + key(); }

    FakeClock clock;
    std::shared_ptr<InMemorySecureStore> secure;
    std::shared_ptr<InMemoryPreferencesStore> preferences;
    std::shared_ptr<BackendBindingResolutions> resolutions;
    int fetches = 0;
};

TEST_F(BackendBindingBootstrapTest, KeyAndPathAreTheServiceForms)
{
    EXPECT_EQ(key(), QStringLiteral(R"(["https://api.vesk.test/api","windows_installer",105,1,"1.4.2"])"));
    EXPECT_EQ(BackendBindingBootstrap::resolvePath(QStringLiteral("windows_installer"), 105),
              QStringLiteral("/backend/binding/resolve/?channel=windows_installer&build=105&contract=1"));
    EXPECT_EQ(BackendBindingBootstrap::resolvePath(QStringLiteral("a&b=c"), 7),
              QStringLiteral("/backend/binding/resolve/?channel=a%26b%3Dc&build=7&contract=1"));
}

TEST_F(BackendBindingBootstrapTest, ConcurrentResolvesShareOneFetchAndALaterOneFetchesAgain)
{
    OneShot<JsonObject> answer;
    BackendBindingBootstrap::Fetch held = [this, answer]() -> QCoro::Task<JsonObject> {
        ++fetches;
        return answer.wait();
    };
    QCoro::Task<VerifiedBackendBinding> first = resolve(held);
    QCoro::Task<VerifiedBackendBinding> second = resolve(held);
    EXPECT_TRUE(resolutions->isPending(key()));
    answer.complete(signedBinding(bindingPayload(QStringLiteral("rel-1"), 9)));
    const VerifiedBackendBinding a = blockingWait(std::move(first));
    const VerifiedBackendBinding b = blockingWait(std::move(second));
    EXPECT_EQ(fetches, 1);
    EXPECT_EQ(a.revision, 9);
    EXPECT_EQ(b.releaseId, a.releaseId);
    EXPECT_FALSE(resolutions->isPending(key()));

    (void)blockingWait(resolve(answering(signedBinding(bindingPayload(QStringLiteral("rel-1"), 9)))));
    EXPECT_EQ(fetches, 2);
}

TEST_F(BackendBindingBootstrapTest, ConcurrentResolvesOfOtherInstallationsFetchSeparately)
{
    OneShot<JsonObject> answer;
    BackendBindingBootstrap::Fetch held = [this, answer]() -> QCoro::Task<JsonObject> {
        ++fetches;
        return answer.wait();
    };
    QCoro::Task<VerifiedBackendBinding> ours = resolve(held);
    QCoro::Task<VerifiedBackendBinding> other = resolve(held, 106);
    EXPECT_EQ(fetches, 2);
    answer.complete(signedBinding(bindingPayload()));
    EXPECT_EQ(blockingWait(std::move(ours)).revision, 7);
    // The envelope names build 105, not 106.
    EXPECT_EQ(failureOf(std::move(other)), QStringLiteral("FormatException: Backend binding identity mismatch"));
}

TEST_F(BackendBindingBootstrapTest, AFreshEnvelopeWritesTheFloorAndTheCache)
{
    const JsonObject envelope = signedBinding(bindingPayload(QStringLiteral("rel-1"), 11));
    const VerifiedBackendBinding binding = blockingWait(resolve(answering(envelope)));
    EXPECT_EQ(binding.revision, 11);
    EXPECT_EQ(secure->values.value(floorKey()), QStringLiteral("11"));
    EXPECT_EQ(preferences->getString(envelopeKey()).value_or(QString()), writeJsonString(envelope));
}

TEST_F(BackendBindingBootstrapTest, ATransientFailureResolvesFromTheCacheAndLeavesItAsItWas)
{
    const JsonObject envelope = signedBinding(bindingPayload(QStringLiteral("rel-1"), 11));
    (void)blockingWait(resolve(answering(envelope)));
    const QString cached = preferences->getString(envelopeKey()).value_or(QString());
    secure->values.insert(floorKey(), QStringLiteral("10"));

    const VerifiedBackendBinding binding = blockingWait(
        resolve(failingWith(std::make_exception_ptr(TolvaneApiException(0, QStringLiteral("network_error"))))));
    EXPECT_EQ(binding.revision, 11);
    EXPECT_EQ(secure->values.value(floorKey()), QStringLiteral("11"));
    EXPECT_EQ(preferences->getString(envelopeKey()).value_or(QString()), cached);

    // Any other failure of the fetch, a server error included, also falls back.
    EXPECT_EQ(blockingWait(resolve(failingWith(std::make_exception_ptr(TolvaneApiException(502, QStringLiteral("html_response"))))))
                  .revision,
              11);
}

TEST_F(BackendBindingBootstrapTest, ADenialIgnoresTheCacheAndStoresNothing)
{
    (void)blockingWait(resolve(answering(signedBinding(bindingPayload(QStringLiteral("rel-1"), 11)))));
    const QString cached = preferences->getString(envelopeKey()).value_or(QString());
    const QStringList denials{QStringLiteral("backend_binding_not_available"), QStringLiteral("backend_release_not_available"),
                              QStringLiteral("client_contract_mismatch"), QStringLiteral("backend_contract_not_supported")};
    for (const QString& code : denials) {
        SCOPED_TRACE(code.toStdString());
        secure->values.insert(floorKey(), QStringLiteral("3"));
        EXPECT_EQ(failureOf(resolve(failingWith(std::make_exception_ptr(TolvaneApiException(403, code))))),
                  QStringLiteral("TolvaneApiException(403): ") + code);
        EXPECT_EQ(secure->values.value(floorKey()), QStringLiteral("3"));
        EXPECT_EQ(preferences->getString(envelopeKey()).value_or(QString()), cached);
    }
}

TEST_F(BackendBindingBootstrapTest, WithoutAUsableCacheTheFetchErrorOrTheParserErrorComesThrough)
{
    const auto networkError = std::make_exception_ptr(TolvaneApiException(0, QStringLiteral("network_timeout")));
    EXPECT_EQ(failureOf(resolve(failingWith(networkError))), QStringLiteral("TolvaneApiException(0): network_timeout"));

    preferences->values.insert(envelopeKey(), QString(100'001, u' '));
    EXPECT_EQ(failureOf(resolve(failingWith(networkError))), QStringLiteral("TolvaneApiException(0): network_timeout"));

    preferences->values.insert(envelopeKey(), QStringLiteral("[1,2]"));
    EXPECT_EQ(failureOf(resolve(failingWith(networkError))), QStringLiteral("TolvaneApiException(0): network_timeout"));

    preferences->values.insert(envelopeKey(), QStringLiteral("{not json"));
    EXPECT_TRUE(failureOf(resolve(failingWith(networkError))).startsWith(QStringLiteral("FormatException: ")));
    EXPECT_EQ(secure->values.value(floorKey()), QString());
}

TEST_F(BackendBindingBootstrapTest, ACachedEnvelopeOfUpToTheLimitIsRead)
{
    QString text = writeJsonString(signedBinding(bindingPayload()));
    text += QString(BackendBindingBootstrap::kMaxCachedEnvelopeLength - text.size(), u' ');
    preferences->values.insert(envelopeKey(), text);
    EXPECT_EQ(blockingWait(resolve(failingWith(std::make_exception_ptr(TolvaneApiException(0, QStringLiteral("network_error"))))))
                  .revision,
              7);
}

TEST_F(BackendBindingBootstrapTest, AnExpiredCacheFailsAndStays)
{
    const JsonObject envelope = signedBinding(bindingPayload());
    (void)blockingWait(resolve(answering(envelope)));
    clock.advance(2 * 3600 * 1'000'000LL);
    EXPECT_EQ(failureOf(resolve(failingWith(std::make_exception_ptr(TolvaneApiException(0, QStringLiteral("network_error")))))),
              QStringLiteral("FormatException: Expired backend binding"));
    EXPECT_EQ(preferences->getString(envelopeKey()).value_or(QString()), writeJsonString(envelope));
}

TEST_F(BackendBindingBootstrapTest, TheFloorRefusesAnOlderRevision)
{
    secure->values.insert(floorKey(), QStringLiteral("8"));
    EXPECT_EQ(failureOf(resolve(answering(signedBinding(bindingPayload(QStringLiteral("rel-1"), 7))))),
              QStringLiteral("FormatException: Invalid backend binding counters"));
    EXPECT_FALSE(preferences->values.contains(envelopeKey()));
    EXPECT_EQ(secure->values.value(floorKey()), QStringLiteral("8"));
}

TEST_F(BackendBindingBootstrapTest, ADamagedOrUnreadableFloorFailsClosedBeforeAnyFetch)
{
    for (const QString& damaged : {QStringLiteral("abc"), QStringLiteral("-1"), QStringLiteral(""), QStringLiteral(" 7"),
                                   QStringLiteral("+7"), QStringLiteral("99999999999999999999")}) {
        SCOPED_TRACE(damaged.toStdString());
        secure->values.insert(floorKey(), damaged);
        EXPECT_EQ(failureOf(resolve(answering(signedBinding(bindingPayload())))),
                  QStringLiteral("FormatException: Backend revision floor unavailable"));
    }
    EXPECT_EQ(fetches, 0);

    secure->values.clear();
    secure->failReads = true;
    EXPECT_EQ(failureOf(resolve(answering(signedBinding(bindingPayload())))),
              QStringLiteral("Bad state: Secure store is unavailable"));
    EXPECT_EQ(fetches, 0);

    EXPECT_EQ(failureOf(bootstrap(nullptr).resolve(test::bindingAppVersion(), test::kBindingBuild, test::bindingChannel(),
                                                   answering(signedBinding(bindingPayload())), preferences, kBase)),
              QStringLiteral("FormatException: Backend revision floor unavailable"));
    EXPECT_EQ(fetches, 0);
}

TEST_F(BackendBindingBootstrapTest, AFloorWriteFailureFailsTheResolutionAndCachesNothing)
{
    secure->failWrites = true;
    EXPECT_EQ(failureOf(resolve(answering(signedBinding(bindingPayload())))),
              QStringLiteral("Bad state: Secure store is unavailable"));
    EXPECT_FALSE(preferences->values.contains(envelopeKey()));
}

TEST_F(BackendBindingBootstrapTest, AnotherBuildStartsWithNoFloorAndNoCache)
{
    (void)blockingWait(resolve(answering(signedBinding(bindingPayload(QStringLiteral("rel-1"), 11)))));
    JsonObject payload = bindingPayload(QStringLiteral("rel-1"), 2);
    payload.insert(QStringLiteral("build"), qint64(106));
    EXPECT_EQ(blockingWait(resolve(answering(signedBinding(payload)), 106)).revision, 2);
    EXPECT_EQ(failureOf(resolve(failingWith(std::make_exception_ptr(TolvaneApiException(0, QStringLiteral("network_error")))), 107)),
              QStringLiteral("TolvaneApiException(0): network_error"));
}

} // namespace
} // namespace vesk
