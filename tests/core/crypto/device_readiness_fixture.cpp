#include "tests/core/crypto/device_readiness_fixture.h"

#include "core/api/tolvane_api.h"
#include "core/crypto/chat_device_key_material.h"
#include "core/crypto/tolvane_chat_e2ee_v4_transport.h"
#include "core/json/json_parser.h"
#include "tests/support/network_isolation.h"

void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace vesk::test {

DeviceReadinessTest::DeviceReadinessTest()
{
    // A short request timeout, so an answer the fake holds times out.
    TolvaneApiOptions options;
    options.baseUrl = QStringLiteral("https://api.vesk.test/api");
    options.requestTimeoutMicros = 1'500'000;
    api = TolvaneApi::create(options);
    service =
        std::make_unique<ChatE2EEV4Service>(std::make_shared<TolvaneChatE2EEV4Transport>(api), store, random, clock);
}

void DeviceReadinessTest::SetUp()
{
    if (!networkIsolated()) {
        GTEST_SKIP() << isolationSkipReason();
    }
    ASSERT_TRUE(fake.start()) << fake.errorString().toStdString();
    api->setToken(QStringLiteral("token-of-user-7"));
    endpoints.bindToken(QStringLiteral("token-of-user-7"), kUser);
}

std::function<bool()> DeviceReadinessTest::isCurrent() const
{
    return [current = account.current] { return *current; };
}

ChatE2EEV4Boundary DeviceReadinessTest::boundary(const QString& session) const
{
    return account.boundary(kUser, session);
}

QCoro::Task<ChatE2EEV4ReadyResult> DeviceReadinessTest::ensureReady(const QString& session)
{
    return service->ensureReady(isCurrent(), session, kUser);
}

ChatE2EEV4ReadyResult DeviceReadinessTest::ready(const QString& session)
{
    ChatE2EEV4ReadyResult result;
    const QString failure = failureText([&] { result = blockingWait(ensureReady(session)); });
    EXPECT_EQ(failure, QStringLiteral("no failure"));
    return result;
}

QString DeviceReadinessTest::readyFailure(const QString& session)
{
    return failureOf(ensureReady(session));
}

std::optional<QString> DeviceReadinessTest::stored(const QString& key) const
{
    const auto found = store->values.constFind(key);
    return found == store->values.cend() ? std::nullopt : std::optional<QString>(*found);
}

QString DeviceReadinessTest::pendingCode(const QString& session) const
{
    return stored(ChatE2EEV4Service::recoveryPendingKey(boundary(session))).value_or(QString());
}

QString DeviceReadinessTest::storedAccountKey() const
{
    const std::optional<QString> text = stored(ChatE2EEV4Service::accountKey(kUser));
    if (!text) {
        return {};
    }
    return parseJson(text->toUtf8()).toObject().value(u"public_key").toString();
}

QString DeviceReadinessTest::storedDeviceId(const QString& session) const
{
    const std::optional<QString> text = stored(ChatE2EEV4Service::deviceKey(boundary(session)));
    if (!text) {
        return {};
    }
    return parseJson(text->toUtf8()).toObject().value(u"device_id").toString();
}

int DeviceReadinessTest::storeWrites() const
{
    int writes = 0;
    for (const InMemorySecureStore::Call& call : store->calls) {
        writes += call.operation == SecureStoreOperation::Write || call.operation == SecureStoreOperation::WriteAll
            || call.operation == SecureStoreOperation::Remove;
    }
    return writes;
}

} // namespace vesk::test
