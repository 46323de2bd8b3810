#include "plugins/secure_store/encrypted_store.h"
#include "plugins/secure_store/stored_text.h"
#include "tests/plugins/secure_store/fake_key_keeper.h"
#include "tests/plugins/secure_store/store_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vesk::secure_store {
namespace {

using test::FakeKeyKeeper;

template<typename T>
const SecureStoreFailure* failureOf(const SecureStoreResult<T>& result)
{
    return std::get_if<SecureStoreFailure>(&result);
}

template<typename T>
T valueOf(SecureStoreResult<T> result)
{
    if (const SecureStoreFailure* failure = failureOf(result)) {
        ADD_FAILURE() << "failed: " << failure->message.toStdString();
        return T();
    }
    return std::get<T>(std::move(result));
}

// A keeper shared by several stores (as the one Secret Service is).
class SharedKeeper final : public KeyKeeper {
public:
    explicit SharedKeeper(FakeKeyKeeper& keeper) : m_keeper(keeper) {}
    KeyLookup lookup(const QString& storeId) override { return m_keeper.lookup(storeId); }
    QString store(const QString& storeId, const SecureBytes& key) override { return m_keeper.store(storeId, key); }

private:
    FakeKeyKeeper& m_keeper;
};

class EncryptedStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    [[nodiscard]] QString path() const { return m_dir.path() + QStringLiteral("/data/store.sqlite3"); }
    [[nodiscard]] std::unique_ptr<EncryptedStore> makeStore()
    {
        return std::make_unique<EncryptedStore>(path(), std::make_unique<SharedKeeper>(m_keeper));
    }
    [[nodiscard]] QStringList asideFiles() const
    {
        return QDir(m_dir.path() + QStringLiteral("/data")).entryList({QStringLiteral("*.unreadable-*")}, QDir::Files);
    }

    QTemporaryDir m_dir;
    FakeKeyKeeper m_keeper;
};

TEST_F(EncryptedStoreTest, CreatesItsKeyAtFirstUseAndValuesSurviveReopening)
{
    {
        auto store = makeStore();
        EXPECT_EQ(valueOf(store->read(QStringLiteral("k"), store->issueTicket())), std::nullopt);
        EXPECT_EQ(m_keeper.stores, 1);
        valueOf(store->write(QStringLiteral("k"), QStringLiteral("v"), store->issueTicket()));
        valueOf(store->write(QStringLiteral("empty"), QString(), store->issueTicket()));
        valueOf(store->write(QStringLiteral("k"), QStringLiteral("v2"), store->issueTicket()));
    }
    auto store = makeStore();
    EXPECT_EQ(valueOf(store->read(QStringLiteral("k"), store->issueTicket())), QStringLiteral("v2"));
    EXPECT_EQ(valueOf(store->read(QStringLiteral("empty"), store->issueTicket())), QString());
    EXPECT_EQ(m_keeper.stores, 1);
    EXPECT_EQ(m_keeper.lookups, 1);
    valueOf(store->remove(QStringLiteral("k"), store->issueTicket()));
    valueOf(store->remove(QStringLiteral("never there"), store->issueTicket()));
    EXPECT_EQ(valueOf(store->read(QStringLiteral("k"), store->issueTicket())), std::nullopt);
    EXPECT_EQ(valueOf(store->readAll(store->issueTicket())), (SecureStoreEntries{{QStringLiteral("empty"), QString()}}));
}

TEST_F(EncryptedStoreTest, WriteAllStoresEveryEntryOrNoneOfThem)
{
    auto store = makeStore();
    valueOf(store->write(QStringLiteral("a"), QStringLiteral("old a"), store->issueTicket()));
    valueOf(store->write(QStringLiteral("b"), QStringLiteral("old b"), store->issueTicket()));
    const SecureStoreEntries both{{QStringLiteral("a"), QStringLiteral("new a")},
                                  {QStringLiteral("b"), QStringLiteral("new b")}};
    // The file refuses the row of "b" (inserted second): "a" must roll back.
    const QByteArray refusedKey = encodeStoredText(u"b").toHex();
    ASSERT_TRUE(test::runSql(path(), QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON entries WHEN NEW.key = X'%1' "
                                                   "BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                                         .arg(QString::fromLatin1(refusedKey))));
    const auto refused = store->writeAll(both, store->issueTicket());
    ASSERT_TRUE(failureOf(refused));
    EXPECT_EQ(failureOf(refused)->kind, SecureStoreFailureKind::Storage);
    EXPECT_EQ(valueOf(store->read(QStringLiteral("a"), store->issueTicket())), QStringLiteral("old a"));
    EXPECT_EQ(valueOf(store->read(QStringLiteral("b"), store->issueTicket())), QStringLiteral("old b"));

    ASSERT_TRUE(test::runSql(path(), QStringLiteral("DROP TRIGGER refuse;")));
    valueOf(store->writeAll(both, store->issueTicket()));
    store.reset();
    store = makeStore();
    EXPECT_EQ(valueOf(store->readAll(store->issueTicket())), both);
}

TEST_F(EncryptedStoreTest, FilesArePrivate)
{
    auto store = makeStore();
    valueOf(store->write(QStringLiteral("k"), QStringLiteral("v"), store->issueTicket()));
    EXPECT_EQ(test::modeOf(m_dir.path() + QStringLiteral("/data")), 0700u);
    EXPECT_EQ(test::modeOf(path()), 0600u);
    EXPECT_EQ(test::modeOf(path() + QStringLiteral("-wal")), 0600u);
}

TEST_F(EncryptedStoreTest, AnUnavailableKeeperFailsTypedAndCallsMadeBeforeShareTheFailure)
{
    m_keeper.unavailable = true;
    auto store = makeStore();
    const quint64 first = store->issueTicket();
    const quint64 queued = store->issueTicket();
    const auto failed = store->read(QStringLiteral("k"), first);
    ASSERT_TRUE(failureOf(failed));
    EXPECT_EQ(failureOf(failed)->kind, SecureStoreFailureKind::Unavailable);
    // Queued behind the failed opening: no second attempt.
    const auto alsoFailed = store->write(QStringLiteral("k"), QStringLiteral("v"), queued);
    ASSERT_TRUE(failureOf(alsoFailed));
    EXPECT_EQ(failureOf(alsoFailed)->kind, SecureStoreFailureKind::Unavailable);
    EXPECT_EQ(m_keeper.stores, 1);
    // A call made after the failure tries again, and succeeds once the keeper is back.
    m_keeper.unavailable = false;
    valueOf(store->write(QStringLiteral("k"), QStringLiteral("v"), store->issueTicket()));
    EXPECT_EQ(valueOf(store->read(QStringLiteral("k"), store->issueTicket())), QStringLiteral("v"));
}

TEST_F(EncryptedStoreTest, AKeeperThatBecomesUnavailableFailsAnExistingStoreWithoutTouchingIt)
{
    {
        auto store = makeStore();
        valueOf(store->write(QStringLiteral("k"), QStringLiteral("v"), store->issueTicket()));
    }
    m_keeper.unavailable = true;
    auto store = makeStore();
    const auto result = store->readAll(store->issueTicket());
    ASSERT_TRUE(failureOf(result));
    EXPECT_EQ(failureOf(result)->kind, SecureStoreFailureKind::Unavailable);
    EXPECT_TRUE(asideFiles().isEmpty());
    m_keeper.unavailable = false;
    EXPECT_EQ(valueOf(store->read(QStringLiteral("k"), store->issueTicket())), QStringLiteral("v"));
    EXPECT_EQ(m_keeper.stores, 1);
}

TEST_F(EncryptedStoreTest, ALostKeySetsTheStoreAsideAndStartsANewOne)
{
    {
        auto store = makeStore();
        valueOf(store->write(QStringLiteral("k"), QStringLiteral("v"), store->issueTicket()));
    }
    m_keeper.keys.clear();
    auto store = makeStore();
    EXPECT_EQ(valueOf(store->read(QStringLiteral("k"), store->issueTicket())), std::nullopt);
    const QStringList aside = asideFiles();
    ASSERT_EQ(aside.size(), 1);
    // The old rows are kept as they were.
    EXPECT_TRUE(test::runSql(m_dir.path() + QStringLiteral("/data/") + aside.first(),
                             QStringLiteral("SELECT 1 FROM entries")));
    valueOf(store->write(QStringLiteral("k"), QStringLiteral("new"), store->issueTicket()));
    EXPECT_EQ(valueOf(store->read(QStringLiteral("k"), store->issueTicket())), QStringLiteral("new"));
    EXPECT_EQ(m_keeper.stores, 2);
}

TEST_F(EncryptedStoreTest, ALostKeyOfAnEmptyStoreIsReplacedInPlace)
{
    {
        auto store = makeStore();
        valueOf(store->write(QStringLiteral("k"), QStringLiteral("v"), store->issueTicket()));
        valueOf(store->remove(QStringLiteral("k"), store->issueTicket()));
    }
    m_keeper.keys.clear();
    auto store = makeStore();
    valueOf(store->write(QStringLiteral("k"), QStringLiteral("v"), store->issueTicket()));
    EXPECT_TRUE(asideFiles().isEmpty());
    EXPECT_EQ(m_keeper.keys.size(), 1);
}

TEST_F(EncryptedStoreTest, AWrongKeyIsCorruptionAndChangesNothing)
{
    {
        auto store = makeStore();
        valueOf(store->write(QStringLiteral("k"), QStringLiteral("v"), store->issueTicket()));
    }
    ASSERT_EQ(m_keeper.keys.size(), 1);
    m_keeper.keys.begin().value() = SecureBytes::random(32).view().toByteArray();
    const QByteArray before = test::storeRows(path());
    ASSERT_FALSE(before.isEmpty());
    auto store = makeStore();
    const auto result = store->read(QStringLiteral("k"), store->issueTicket());
    ASSERT_TRUE(failureOf(result));
    EXPECT_EQ(failureOf(result)->kind, SecureStoreFailureKind::Corrupted);
    const auto write = store->write(QStringLiteral("k"), QStringLiteral("other"), store->issueTicket());
    ASSERT_TRUE(failureOf(write));
    EXPECT_TRUE(asideFiles().isEmpty());
    store.reset();
    EXPECT_EQ(test::storeRows(path()), before);
}

TEST_F(EncryptedStoreTest, ADamagedOrMovedRowFailsAsCorruptedAndOthersStillRead)
{
    auto store = makeStore();
    valueOf(store->write(QStringLiteral("a"), QStringLiteral("value a"), store->issueTicket()));
    valueOf(store->write(QStringLiteral("b"), QStringLiteral("value b"), store->issueTicket()));
    valueOf(store->write(QStringLiteral("c"), QStringLiteral("value c"), store->issueTicket()));
    // Row b now carries a's sealed value: the key binding must refuse it.
    ASSERT_TRUE(test::runSql(path(), QStringLiteral("UPDATE entries SET nonce = (SELECT nonce FROM entries WHERE key = "
                                                    "X'7561'), sealed = (SELECT sealed FROM entries WHERE key = X'7561') "
                                                    "WHERE key = X'7562'")));
    // Row c loses a byte of its tag.
    ASSERT_TRUE(test::runSql(path(), QStringLiteral("UPDATE entries SET sealed = substr(sealed, 1, length(sealed) - 1) "
                                                    "WHERE key = X'7563'")));
    for (const char* key : {"b", "c"}) {
        const auto result = store->read(QString::fromLatin1(key), store->issueTicket());
        ASSERT_TRUE(failureOf(result)) << key;
        EXPECT_EQ(failureOf(result)->kind, SecureStoreFailureKind::Corrupted);
    }
    EXPECT_EQ(valueOf(store->read(QStringLiteral("a"), store->issueTicket())), QStringLiteral("value a"));
    const auto all = store->readAll(store->issueTicket());
    ASSERT_TRUE(failureOf(all));
    EXPECT_EQ(failureOf(all)->kind, SecureStoreFailureKind::Corrupted);
    // A damaged entry can still be removed, and then everything reads again.
    valueOf(store->remove(QStringLiteral("b"), store->issueTicket()));
    valueOf(store->write(QStringLiteral("c"), QStringLiteral("fixed"), store->issueTicket()));
    EXPECT_EQ(valueOf(store->readAll(store->issueTicket())),
              (SecureStoreEntries{{QStringLiteral("a"), QStringLiteral("value a")}, {QStringLiteral("c"), QStringLiteral("fixed")}}));
}

TEST_F(EncryptedStoreTest, KeysDifferingOnlyInLoneSurrogatesAreDistinctEntries)
{
    auto store = makeStore();
    const QString a = QString(QChar(0xD800)) + QStringLiteral("k");
    const QString b = QString(QChar(0xDBFF)) + QStringLiteral("k");
    valueOf(store->write(a, QStringLiteral("A"), store->issueTicket()));
    valueOf(store->write(b, QString(QChar(0xDC00)), store->issueTicket()));
    EXPECT_EQ(valueOf(store->read(a, store->issueTicket())), QStringLiteral("A"));
    EXPECT_EQ(valueOf(store->read(b, store->issueTicket())), QString(QChar(0xDC00)));
    EXPECT_EQ(valueOf(store->readAll(store->issueTicket())).size(), 2);
}

SecureStoreEntries withPrefix(const SecureStoreEntries& all, const QString& prefix)
{
    SecureStoreEntries matching;
    for (auto it = all.constBegin(); it != all.constEnd(); ++it) {
        if (it.key().startsWith(prefix)) {
            matching.insert(it.key(), it.value());
        }
    }
    return matching;
}

TEST_F(EncryptedStoreTest, PrefixReadsEqualReadAllFilteredInBothStoredForms)
{
    auto store = makeStore();
    const QString high(QChar(0xD83D));
    const QString low(QChar(0xDE00));
    const QStringList keys{
        QStringLiteral("vesk_chat_e2ee_v4:device:7:aa"),
        QStringLiteral("vesk_chat_e2ee_v4:device:7:bb"),
        QStringLiteral("vesk_chat_e2ee_v4:device:71:aa"),
        QStringLiteral("vesk_chat_e2ee_v4:device-stable:7"),
        QStringLiteral("vesk_chat_e2ee_v4:device:7:") + high,       // stored unit by unit
        QStringLiteral("vesk_chat_e2ee_v4:device:7:") + high + low, // an emoji, stored as UTF-8
        QStringLiteral("vesk_chat_e2ee_v4:device:7:") + low,
        QStringLiteral("vesk_chat_e2ee_v4:device:7;"),
        QStringLiteral("\u044f:") + high,
        QStringLiteral("tolvane_token"),
        QString(),
    };
    for (const QString& key : keys) {
        valueOf(store->write(key, QStringLiteral("value of ") + key, store->issueTicket()));
    }
    const SecureStoreEntries all = valueOf(store->readAll(store->issueTicket()));
    ASSERT_EQ(all.size(), keys.size());
    const QStringList prefixes{
        QStringLiteral("vesk_chat_e2ee_v4:device:7:"),
        QStringLiteral("vesk_chat_e2ee_v4:device:7:") + high, // ends in a lone high surrogate
        QStringLiteral("vesk_chat_e2ee_v4:device:7:") + high + low,
        QStringLiteral("vesk_chat_e2ee_v4:device"),
        QStringLiteral("\u044f"),
        QString(),
        QStringLiteral("missing"),
        QString(QChar(0xFFFF)),
    };
    for (const QString& prefix : prefixes) {
        EXPECT_EQ(valueOf(store->readAllWithPrefix(prefix, store->issueTicket())), withPrefix(all, prefix))
            << prefix.toStdString();
    }
    EXPECT_EQ(valueOf(store->readAllWithPrefix(QStringLiteral("vesk_chat_e2ee_v4:device:7:") + high, store->issueTicket()))
                  .size(),
              2);
}

TEST_F(EncryptedStoreTest, APrefixReadOpensOnlyThePrefixsRowsAmongTenThousand)
{
    auto store = makeStore();
    SecureStoreEntries entries;
    for (int i = 0; i < 10000; ++i) {
        entries.insert(QStringLiteral("vesk_chat_e2ee_v4:local-stable:7:%1").arg(i), QStringLiteral("plaintext %1").arg(i));
    }
    for (int i = 0; i < 3; ++i) {
        entries.insert(QStringLiteral("vesk_chat_e2ee_v4:device:7:session%1").arg(i), QStringLiteral("device %1").arg(i));
    }
    valueOf(store->writeAll(entries, store->issueTicket()));
    const quint64 before = store->rowsOpenedByListing();
    const SecureStoreEntries devices =
        valueOf(store->readAllWithPrefix(QStringLiteral("vesk_chat_e2ee_v4:device:7:"), store->issueTicket()));
    EXPECT_EQ(devices.size(), 3);
    EXPECT_EQ(store->rowsOpenedByListing() - before, 3u);
    static_cast<void>(valueOf(store->readAll(store->issueTicket())));
    EXPECT_EQ(store->rowsOpenedByListing() - before, 3u + 10003u);
}

TEST_F(EncryptedStoreTest, ADamagedRowFailsOnlyThePrefixReadsThatCoverIt)
{
    auto store = makeStore();
    valueOf(store->write(QStringLiteral("a:1"), QStringLiteral("one"), store->issueTicket()));
    valueOf(store->write(QStringLiteral("b:1"), QStringLiteral("two"), store->issueTicket()));
    ASSERT_TRUE(test::runSql(path(), QStringLiteral("UPDATE entries SET sealed = substr(sealed, 2) WHERE key = X'75623A31'")));
    EXPECT_EQ(valueOf(store->readAllWithPrefix(QStringLiteral("a:"), store->issueTicket())),
              (SecureStoreEntries{{QStringLiteral("a:1"), QStringLiteral("one")}}));
    const auto damaged = store->readAllWithPrefix(QStringLiteral("b:"), store->issueTicket());
    ASSERT_TRUE(failureOf(damaged));
    EXPECT_EQ(failureOf(damaged)->kind, SecureStoreFailureKind::Corrupted);
}

TEST_F(EncryptedStoreTest, AFileThatCannotBeCreatedFailsAsStorage)
{
    ASSERT_TRUE(QDir().mkpath(path()));
    auto store = makeStore();
    const auto result = store->write(QStringLiteral("k"), QStringLiteral("v"), store->issueTicket());
    ASSERT_TRUE(failureOf(result));
    EXPECT_EQ(failureOf(result)->kind, SecureStoreFailureKind::Storage);
    EXPECT_EQ(m_keeper.stores, 0);
}

TEST_F(EncryptedStoreTest, AKeeperThatRefusesTheNewKeyLeavesNoStoreBehind)
{
    m_keeper.refuseStores = true;
    auto store = makeStore();
    const auto result = store->write(QStringLiteral("k"), QStringLiteral("v"), store->issueTicket());
    ASSERT_TRUE(failureOf(result));
    EXPECT_EQ(failureOf(result)->kind, SecureStoreFailureKind::Unavailable);
    EXPECT_FALSE(test::storeMeta(path(), "store_id").has_value());
    m_keeper.refuseStores = false;
    valueOf(store->write(QStringLiteral("k"), QStringLiteral("v"), store->issueTicket()));
    EXPECT_EQ(m_keeper.keys.size(), 1);
}

} // namespace
} // namespace vesk::secure_store
