// The ratchet storage and the account's mutation lock over the in-memory
// store: older entry forms, the choice of the session to send on, the
// cached plaintext, and the queue's order, stale waiters and releases.
#include "core/crypto/chat_double_ratchet_state.h"
#include "core/crypto/chat_e2ee_v4_runtime.h"
#include "core/crypto/primitives/x25519.h"
#include "core/json/json_parser.h"
#include "core/json/json_writer.h"
#include "core/util/async/one_shot.h"
#include "tests/core/crypto/e2ee_test_support.h"

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

constexpr qint64 kStoreUser = 7;

class RatchetStorageTest : public ::testing::Test, public E2eeServiceFixture {
public:
    RatchetStorageTest()
    {
        service = std::make_unique<ChatE2EEV4Service>(nullptr, store, random, clock, QString(), &runtime);
    }

    [[nodiscard]] ChatE2EEV4Boundary boundary() const { return account.boundary(kStoreUser, QStringLiteral("session-a")); }

    ChatDoubleRatchetState state(const QString& session, const QString& remote, qint64 lastUsedMicros)
    {
        X25519KeyPair pair = X25519KeyPair::generate(random);
        return ChatDoubleRatchetState(ChatDoubleRatchetState::Fields{
            .sessionId = session,
            .localDeviceId = QStringLiteral("local-device"),
            .remoteDeviceId = remote,
            .rootKey = SecureBytes::random(random, 32),
            .localRatchetPrivateKey = pair.privateKey().copy(),
            .localRatchetPublicKey = pair.publicKey(),
            .sendingChainKey = SecureBytes::random(random, 32),
            .createdAt = Instant::fromMicros(1'000'000),
            .lastUsedAt = Instant::fromMicros(lastUsedMicros),
        });
    }

    static QString textOf(const ChatDoubleRatchetState& s) { return writeJsonString(JsonValue(s.toJson())); }
    static QString olderKey(const QString& scope, const QString& session)
    {
        return ChatE2EEV4Service::legacyCopiesPrefix(QLatin1StringView(":ratchet:"), kStoreUser) + scope + u':'
            + ChatE2EEV4Service::shortHash(session);
    }

    std::optional<ChatDoubleRatchetState> find(const QString& remote)
    {
        return blockingWait(service->findRatchetForRemote(boundary(), remote));
    }

    ChatE2EEV4Runtime runtime;
};

TEST_F(RatchetStorageTest, AnOlderSessionFormIsCopiedAndTheLatestUsedCopyWins)
{
    store->values.insert(olderKey(QStringLiteral("x"), QStringLiteral("s-1")), textOf(state(QStringLiteral("s-1"), QStringLiteral("d-1"), 5)));
    store->values.insert(olderKey(QStringLiteral("y"), QStringLiteral("s-1")), textOf(state(QStringLiteral("s-1"), QStringLiteral("d-1"), 9)));
    store->values.insert(olderKey(QStringLiteral("z"), QStringLiteral("s-1")), QStringLiteral("not json"));
    const std::optional<ChatDoubleRatchetState> read = blockingWait(service->readRatchet(boundary(), QStringLiteral("s-1")));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->lastUsedAt().micros(), 9);
    EXPECT_EQ(store->values.value(ChatE2EEV4Service::ratchetSessionKey(kStoreUser, QStringLiteral("s-1"))), textOf(*read));
    EXPECT_TRUE(store->values.contains(olderKey(QStringLiteral("y"), QStringLiteral("s-1")))) << "the older entry stays";

    // A stable entry that does not read is an error, not a fallback.
    store->values.insert(ChatE2EEV4Service::ratchetSessionKey(kStoreUser, QStringLiteral("s-2")), QStringLiteral("[]"));
    EXPECT_NE(failureOf(service->readRatchet(boundary(), QStringLiteral("s-2"))), QStringLiteral("no failure"));
}

TEST_F(RatchetStorageTest, TheSessionToSendOnPassesOverRejectedOnesAndPrefersTheLatestUsed)
{
    blockingWait(service->writeRatchet(boundary(), state(QStringLiteral("s-old"), QStringLiteral("d-1"), 10)));
    blockingWait(service->writeRatchet(boundary(), state(QStringLiteral("s-new"), QStringLiteral("d-1"), 30)));
    blockingWait(service->writeRatchet(boundary(), state(QStringLiteral("s-mid"), QStringLiteral("d-1"), 20)));
    blockingWait(service->writeRatchet(boundary(), state(QStringLiteral("s-other"), QStringLiteral("d-2"), 99)));
    EXPECT_EQ(find(QStringLiteral("d-1"))->sessionId(), u"s-mid") << "the index names the last written";

    store->values.insert(ChatE2EEV4Service::ratchetRejectedKey(kStoreUser, QStringLiteral("s-mid")), QStringLiteral("1"));
    EXPECT_EQ(find(QStringLiteral("d-1"))->sessionId(), u"s-new") << "the latest used unrejected one";
    const JsonObject index =
        parseJson(store->values.value(ChatE2EEV4Service::ratchetIndexKey(kStoreUser)).toUtf8()).toObject();
    EXPECT_EQ(index.value(u"d-1").toString(), u"s-new") << "which the index then names";

    store->values.insert(ChatE2EEV4Service::ratchetRejectedKey(kStoreUser, QStringLiteral("s-new")), QStringLiteral("1"));
    store->values.insert(ChatE2EEV4Service::ratchetRejectedKey(kStoreUser, QStringLiteral("s-old")), QStringLiteral("1"));
    EXPECT_FALSE(find(QStringLiteral("d-1")));
    // A rejected session still reads for decrypting.
    EXPECT_TRUE(blockingWait(service->readRatchet(boundary(), QStringLiteral("s-new"))));
}

TEST_F(RatchetStorageTest, ACachedPlaintextOfBlankIdentifiersIsNoneWithoutTouchingTheStore)
{
    EXPECT_FALSE(blockingWait(service->readCachedPlaintext(QStringLiteral("   "), [] { return true; },
                                                           QStringLiteral("session-a"), kStoreUser)));
    EXPECT_TRUE(store->calls.isEmpty());
    EXPECT_EQ(failureOf(service->readCachedPlaintext(QStringLiteral("m-1"), [] { return false; },
                                                     QStringLiteral("session-a"), kStoreUser)),
              QStringLiteral("ChatE2EEV4Exception: stale_auth_context"));

    // An older entry is copied to the stable key.
    store->values.insert(ChatE2EEV4Service::legacyCopiesPrefix(QLatin1StringView(":local:"), kStoreUser) + QStringLiteral("x:")
                             + ChatE2EEV4Service::shortHash(u"m-1"),
                         QStringLiteral("старый текст"));
    EXPECT_EQ(blockingWait(service->readCachedPlaintext(QStringLiteral("m-1"), [] { return true; },
                                                        QStringLiteral("session-a"), kStoreUser))
                  .value_or(QString()),
              QStringLiteral("старый текст"));
    EXPECT_EQ(store->values.value(ChatE2EEV4Service::localPlaintextKey(kStoreUser, u"m-1")), QStringLiteral("старый текст"));
}

TEST_F(RatchetStorageTest, TheLockIsAQueueAStaleWaiterLeavesAndASecondReleaseDoesNothing)
{
    ChatE2EEV4RatchetRelease first = blockingWait(service->acquireRatchetMutation(boundary()));
    AccountSwitch other;
    QCoro::Task<ChatE2EEV4RatchetRelease> stale =
        service->acquireRatchetMutation(other.boundary(kStoreUser, QStringLiteral("session-b")));
    bool thirdHeld = false;
    auto third = [](ChatE2EEV4Service& s, ChatE2EEV4Boundary b, bool& held) -> QCoro::Task<ChatE2EEV4RatchetRelease> {
        ChatE2EEV4RatchetRelease hold = co_await s.acquireRatchetMutation(std::move(b));
        held = true;
        co_return hold;
    };
    QCoro::Task<ChatE2EEV4RatchetRelease> next = third(*service, boundary(), thirdHeld);
    QCoreApplication::processEvents();
    EXPECT_FALSE(thirdHeld);

    other.signOut();
    first();
    first(); // no further effect
    EXPECT_EQ(failureOf(std::move(stale)), QStringLiteral("ChatE2EEV4Exception: stale_auth_context"));
    ChatE2EEV4RatchetRelease held = blockingWait(std::move(next));
    EXPECT_TRUE(thirdHeld);
    EXPECT_TRUE(held.isHeld());
    EXPECT_EQ(runtime.ratchetMutationTails.size(), 1);
    held();
    EXPECT_TRUE(runtime.ratchetMutationTails.isEmpty()) << "the last release removes the account's entry";

    // A stale boundary fails before anything is queued.
    EXPECT_EQ(failureOf(service->acquireRatchetMutation(other.boundary(kStoreUser, QStringLiteral("session-b")))),
              QStringLiteral("ChatE2EEV4Exception: stale_auth_context"));
    EXPECT_TRUE(runtime.ratchetMutationTails.isEmpty());
}

} // namespace
} // namespace vesk::test
