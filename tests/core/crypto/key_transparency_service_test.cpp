#include "core/api/manifest/base64url.h"
#include "core/api/tolvane_api.h"
#include "core/crypto/chat_e2ee_v4_service.h"
#include "core/crypto/chat_key_transparency.h"
#include "core/crypto/chat_remote_device_bundle.h"
#include "core/crypto/primitives/ed25519.h"
#include "core/crypto/tolvane_chat_e2ee_v4_transport.h"
#include "core/json/json_parser.h"
#include "core/json/json_writer.h"
#include "core/storage/in_memory_secure_store.h"
#include "tests/core/crypto/crypto_test_support.h"
#include "tests/core/crypto/device_readiness_fixture.h"
#include "tests/core/crypto/key_transparency_support.h"
#include "tests/support/task_probe.h"

#include <QFile>

#include <functional>

namespace vesk::test {
namespace {

constexpr qint64 kPeer = 42;

QString keyOf(int n)
{
    return b64(QByteArray(32, char('a' + n)));
}

class KeyTransparencyServiceTest : public DeviceReadinessTest {
public:
    void SetUp() override
    {
        DeviceReadinessTest::SetUp();
        if (IsSkipped())
            return;
        QFile seed(qEnvironmentVariable("VESK_SOURCE_DIR") + QStringLiteral("/tests/core/crypto/keys/kt_release_seed.txt"));
        ASSERT_TRUE(seed.open(QIODevice::ReadOnly));
        endpoints.transparencySignerSeed = QByteArray::fromHex(seed.readAll().trimmed());
    }

    // Leaves of other users until the log holds `size`, the peer's at `peerAt`.
    void growLogTo(qint64 size, qint64 peerAt = -1)
    {
        while (endpoints.keyLog.size() < size) {
            const qint64 index = endpoints.keyLog.size();
            if (index == peerAt)
                endpoints.keyLog.publish(kPeer, keyOf(0));
            else
                endpoints.keyLog.publish(100 + index, keyOf(int(index % 20) + 1));
        }
    }

    QCoro::Task<void> check(const QString& key = keyOf(0))
    {
        return service->verifyKeyTransparency(ChatRemoteDeviceBundle::accountFingerprint(key), key, boundary(), kPeer);
    }
    QString checkFailure(const QString& key = keyOf(0)) { return failureOf(check(key)); }

    [[nodiscard]] QString checkpointKey() const { return ChatE2EEV4Service::transparencyCheckpointKey(boundary()); }
    [[nodiscard]] std::optional<qint64> storedSize() const
    {
        const std::optional<QString> text = stored(checkpointKey());
        if (!text)
            return std::nullopt;
        return parseJson(text->toUtf8()).toObject().value(u"tree_size").toInt();
    }
    [[nodiscard]] QString lastQuery() const
    {
        const QList<RecordedRequest> requests =
            fake.requestsTo(QStringLiteral("/api/messages/e2ee/v4/transparency/users/42/"));
        return requests.isEmpty() ? QStringLiteral("none") : requests.last().query.toString();
    }

    // The key the caller expects of the peer.
    QString expectedKey = keyOf(0);
};

TEST_F(KeyTransparencyServiceTest, StoresTheVerifiedCheckpointAndAsksFromItsSizeNextTime)
{
    growLogTo(4, 2);
    ASSERT_EQ(checkFailure(), QStringLiteral("no failure"));
    EXPECT_EQ(lastQuery(), QString());
    const QString first = stored(checkpointKey()).value_or(QString());
    EXPECT_EQ(parseJson(first.toUtf8()).toObject(), endpoints.keyLog.checkpoint(4, endpoints.transparencySignerSeed));

    growLogTo(7);
    ASSERT_EQ(checkFailure(), QStringLiteral("no failure"));
    EXPECT_EQ(lastQuery(), QStringLiteral("from_size=4"));
    EXPECT_EQ(storedSize(), 7);

    // Nothing grew: the same size is asked and accepted.
    ASSERT_EQ(checkFailure(), QStringLiteral("no failure"));
    EXPECT_EQ(lastQuery(), QStringLiteral("from_size=7"));
    EXPECT_EQ(storedSize(), 7);
    writeCryptoArtifact(QStringLiteral("kt/service/first_checkpoint.json"), first.toUtf8());
    writeCryptoArtifact(QStringLiteral("kt/service/grown_checkpoint.json"),
                        stored(checkpointKey()).value_or(QString()).toUtf8());
}

struct FailedCheck {
    const char* name;
    std::function<void(KeyTransparencyServiceTest&)> arrange;
    const char* failure; // a part of the failure's text
};

const FailedCheck kFailedChecks[] = {
    {"rolled back log", [](auto& t) { t.endpoints.servedLogSize = 5; }, "key_transparency_rollback_detected"},
    {"forked log",
     [](auto& t) {
         t.endpoints.tamperTransparency = [](JsonObject& answer) {
             JsonArray path = answer.value(u"consistency_proof").toArray();
             JsonArray reversed;
             for (qsizetype i = path.size() - 1; i >= 0; --i)
                 reversed.append(path.at(i));
             answer.insert(QStringLiteral("consistency_proof"), reversed);
         };
     },
     "key_transparency_consistency_failed"},
    {"checkpoint signed by another key",
     [](auto& t) {
         t.endpoints.transparencySignerSeed = QByteArray(32, '\x33');
     },
     "key_transparency_signing_key_mismatch"},
    {"another key for the peer", [](auto& t) { t.expectedKey = keyOf(9); }, "key_transparency_leaf_mismatch"},
    {"service error",
     [](auto& t) { t.endpoints.script(FakeE2eeEndpoints::Endpoint::Transparency, FakeE2eeEndpoints::Fault::Fail, 500); },
     "500"},
    {"account changed", [](auto& t) { t.account.signOut(); }, "stale_auth_context"},
};

class KeyTransparencyFailedCheck : public KeyTransparencyServiceTest,
                                   public ::testing::WithParamInterface<FailedCheck> {};

TEST_P(KeyTransparencyFailedCheck, KeepsTheStoredCheckpoint)
{
    growLogTo(6, 3);
    ASSERT_EQ(checkFailure(), QStringLiteral("no failure"));
    const std::optional<QString> before = stored(checkpointKey());
    growLogTo(9);
    GetParam().arrange(*this);
    const QString failure = checkFailure(expectedKey);
    EXPECT_TRUE(failure.contains(QString::fromLatin1(GetParam().failure))) << failure.toStdString();
    EXPECT_EQ(stored(checkpointKey()), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyTransparencyFailedCheck, ::testing::ValuesIn(kFailedChecks),
                         [](const ::testing::TestParamInfo<FailedCheck>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

// A check that started from a smaller tree and ends after one that stored
// a larger tree leaves the larger one stored.
TEST_F(KeyTransparencyServiceTest, ALaterSmallerTreeNeverReplacesALargerOne)
{
    growLogTo(4, 1);
    endpoints.script(FakeE2eeEndpoints::Endpoint::Transparency, FakeE2eeEndpoints::Fault::Stall);
    TaskProbe<void> slow(check());
    ASSERT_TRUE(fake.waitForHeld(1));
    growLogTo(8);
    ASSERT_EQ(checkFailure(), QStringLiteral("no failure"));
    ASSERT_EQ(storedSize(), 8);
    fake.releaseHeld();
    ASSERT_TRUE(slow.wait());
    EXPECT_FALSE(slow.failed()) << slow.errorText().toStdString();
    EXPECT_EQ(storedSize(), 8);
}

TEST_F(KeyTransparencyServiceTest, ABlankReleaseKeyFailsBeforeAnyRequestOrStoreRead)
{
    growLogTo(2, 0);
    service = std::make_unique<ChatE2EEV4Service>(std::make_shared<TolvaneChatE2EEV4Transport>(api), store, random,
                                                  clock, QString());
    const qsizetype callsBefore = store->calls.size();
    EXPECT_EQ(checkFailure(), failureCode("key_transparency_release_key_not_configured"));
    EXPECT_EQ(store->calls.size(), callsBefore);
    EXPECT_EQ(endpoints.requests(FakeE2eeEndpoints::Endpoint::Transparency), 0);
}

TEST_F(KeyTransparencyServiceTest, AStoredCheckpointThatIsNotJsonFailsTheCheck)
{
    growLogTo(2, 0);
    store->values.insert(checkpointKey(), QStringLiteral("{not json"));
    EXPECT_TRUE(checkFailure().startsWith(QStringLiteral("FormatException"))) << checkFailure().toStdString();
    EXPECT_EQ(stored(checkpointKey()), QStringLiteral("{not json"));
}

TEST_F(KeyTransparencyServiceTest, AChangedKeyReplacesThePinAndDropsTheVerificationMark)
{
    const QString pin = ChatE2EEV4Service::peerKey(kUser, kPeer);
    const QString mark = ChatE2EEV4Service::verifiedPeerKey(kUser, kPeer);
    const auto pinWith = [&](const QString& key) { return failureOf(service->pinAccountIdentity(key, kPeer, kUser)); };

    // First key: pinned, an unrelated mark stays.
    store->values.insert(mark, QStringLiteral("1"));
    ASSERT_EQ(pinWith(keyOf(0)), QStringLiteral("no failure"));
    EXPECT_EQ(stored(pin), keyOf(0));
    EXPECT_EQ(stored(mark), QStringLiteral("1"));

    // The same key: nothing written or removed.
    const qsizetype calls = store->calls.size();
    ASSERT_EQ(pinWith(keyOf(0)), QStringLiteral("no failure"));
    EXPECT_EQ(store->calls.size(), calls + 1);
    EXPECT_EQ(stored(mark), QStringLiteral("1"));

    // A changed key: the pin follows, the mark goes.
    ASSERT_EQ(pinWith(keyOf(1)), QStringLiteral("no failure"));
    EXPECT_EQ(stored(pin), keyOf(1));
    EXPECT_EQ(stored(mark), std::nullopt);
}

} // namespace
} // namespace vesk::test
