#include "core/storage/in_memory_preferences_store.h"
#include "core/storage/in_memory_secure_store.h"
#include "core/util/async/blocking_wait.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vesk {
namespace {

TEST(InMemoryPreferencesStore, TypedValuesAndInjectedWriteFailures)
{
    InMemoryPreferencesStore store;
    EXPECT_TRUE(store.setStringList(QStringLiteral("l"), {QStringLiteral("a")}));
    EXPECT_TRUE(store.setInt(QStringLiteral("i"), 3));
    EXPECT_EQ(store.getStringList(QStringLiteral("l")), QStringList{QStringLiteral("a")});
    EXPECT_EQ(store.getDouble(QStringLiteral("i")), 3.0);
    EXPECT_FALSE(store.getString(QStringLiteral("i")).has_value());
    EXPECT_FALSE(store.setDouble(QStringLiteral("d"), std::nan("")));
    EXPECT_FALSE(store.contains(QStringLiteral("d")));

    store.failWrites = true;
    EXPECT_FALSE(store.setInt(QStringLiteral("i"), 4));
    EXPECT_FALSE(store.remove(QStringLiteral("i")));
    EXPECT_EQ(store.getInt(QStringLiteral("i")), 3);
}

TEST(InMemorySecureStore, MissingIsNoneAndValuesRoundTrip)
{
    InMemorySecureStore store;
    EXPECT_EQ(blockingWait(store.read(QStringLiteral("k"))), std::nullopt);
    blockingWait(store.write(QStringLiteral("k"), QStringLiteral("v")));
    blockingWait(store.write(QStringLiteral("a"), QString()));
    EXPECT_EQ(blockingWait(store.read(QStringLiteral("k"))), QStringLiteral("v"));
    // An empty value is a value, not a missing one.
    EXPECT_EQ(blockingWait(store.read(QStringLiteral("a"))), QString());
    const QMap<QString, QString> all = blockingWait(store.readAll());
    EXPECT_EQ(all.keys(), (QStringList{QStringLiteral("a"), QStringLiteral("k")}));
    blockingWait(store.remove(QStringLiteral("k")));
    blockingWait(store.remove(QStringLiteral("never")));
    EXPECT_EQ(blockingWait(store.read(QStringLiteral("k"))), std::nullopt);
}

TEST(InMemorySecureStore, InjectedFailuresThrowTheTypedError)
{
    struct Case {
        const char* name;
        void (*arrange)(InMemorySecureStore&);
        bool readFails;
        bool writeFails;
    };
    const Case cases[] = {
        {"reads", [](InMemorySecureStore& s) { s.failReads = true; }, true, false},
        {"writes", [](InMemorySecureStore& s) { s.failWrites = true; }, false, true},
        {"one key", [](InMemorySecureStore& s) {
             s.failWhen = [](SecureStoreOperation, const QString& key) { return key == QStringLiteral("k"); };
         }, true, true},
    };
    for (const Case& c : cases) {
        InMemorySecureStore store;
        store.values.insert(QStringLiteral("k"), QStringLiteral("v"));
        store.failureKind = SecureStoreError::Kind::Corrupted;
        c.arrange(store);
        auto expectOutcome = [&](auto task, bool fails) {
            try {
                blockingWait(std::move(task));
                EXPECT_FALSE(fails) << c.name;
            } catch (const SecureStoreError& error) {
                EXPECT_TRUE(fails) << c.name;
                EXPECT_EQ(error.kind(), SecureStoreError::Kind::Corrupted);
            }
        };
        expectOutcome(store.read(QStringLiteral("k")), c.readFails);
        expectOutcome(store.write(QStringLiteral("k"), QStringLiteral("w")), c.writeFails);
        expectOutcome(store.remove(QStringLiteral("k")), c.writeFails);
        // Other keys fail only through the flags.
        expectOutcome(store.read(QStringLiteral("other")), c.readFails && !store.failWhen);
    }
}

TEST(InMemorySecureStore, WriteAllChangesEveryEntryOrNone)
{
    const QMap<QString, QString> both{{QStringLiteral("a"), QStringLiteral("new a")},
                                      {QStringLiteral("b"), QStringLiteral("new b")}};
    for (const QString& refused : {QString(), QStringLiteral("a"), QStringLiteral("b")}) {
        SCOPED_TRACE(refused.toStdString());
        InMemorySecureStore store;
        store.values.insert(QStringLiteral("a"), QStringLiteral("old a"));
        store.values.insert(QStringLiteral("b"), QStringLiteral("old b"));
        store.failWhen = [refused](SecureStoreOperation operation, const QString& key) {
            return operation == SecureStoreOperation::WriteAll && key == refused;
        };
        bool failed = false;
        try {
            blockingWait(store.writeAll(both));
        } catch (const SecureStoreError&) {
            failed = true;
        }
        EXPECT_EQ(failed, !refused.isEmpty());
        EXPECT_EQ(store.values.value(QStringLiteral("a")), failed ? QStringLiteral("old a") : QStringLiteral("new a"));
        EXPECT_EQ(store.values.value(QStringLiteral("b")), failed ? QStringLiteral("old b") : QStringLiteral("new b"));
        ASSERT_EQ(store.calls.size(), 2);
        EXPECT_EQ(store.calls[0].operation, SecureStoreOperation::WriteAll);
    }
}

TEST(InMemorySecureStore, DroppedWritesSucceedAndKeepNothing)
{
    InMemorySecureStore store;
    store.dropWrites = true;
    blockingWait(store.write(QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_EQ(blockingWait(store.read(QStringLiteral("k"))), std::nullopt);
}

TEST(InMemorySecureStore, GateHoldsCallsUntilOpenedAndCallsAreLogged)
{
    InMemorySecureStore store;
    store.values.insert(QStringLiteral("k"), QStringLiteral("v"));
    store.gate = std::make_shared<OneShot<void>>();
    std::optional<QString> seen;
    bool done = false;
    auto reader = [](InMemorySecureStore* s, std::optional<QString>* out, bool* finished) -> QCoro::Task<void> {
        *out = co_await s->read(QStringLiteral("k"));
        *finished = true;
    };
    auto pending = reader(&store, &seen, &done);
    EXPECT_FALSE(done);
    store.values.insert(QStringLiteral("k"), QStringLiteral("changed"));
    store.gate->complete();
    blockingWait(std::move(pending));
    EXPECT_TRUE(done);
    EXPECT_EQ(seen, QStringLiteral("changed"));
    blockingWait(store.remove(QStringLiteral("k")));
    blockingWait(store.readAll());
    ASSERT_EQ(store.calls.size(), 3);
    EXPECT_EQ(store.calls[0].operation, SecureStoreOperation::Read);
    EXPECT_EQ(store.calls[1].operation, SecureStoreOperation::Remove);
    EXPECT_EQ(store.calls[1].key, QStringLiteral("k"));
    EXPECT_EQ(store.calls[2].operation, SecureStoreOperation::ReadAll);
}

// What a prefix read must answer: readAll's entries under the prefix.
QMap<QString, QString> filtered(const QMap<QString, QString>& all, const QString& prefix)
{
    QMap<QString, QString> matching;
    for (auto it = all.constBegin(); it != all.constEnd(); ++it) {
        if (it.key().startsWith(prefix)) {
            matching.insert(it.key(), it.value());
        }
    }
    return matching;
}

TEST(InMemorySecureStore, PrefixReadsAreReadAllFilteredAndLogged)
{
    InMemorySecureStore store;
    for (const char* key : {"vesk_chat_e2ee_v4:device:7:a", "vesk_chat_e2ee_v4:device:7:b", "vesk_chat_e2ee_v4:device:71:a",
                            "vesk_chat_e2ee_v4:device-stable:7", "vesk_chat_e2ee_v4:account:7", "tolvane_token", ""}) {
        blockingWait(store.write(QString::fromLatin1(key), QStringLiteral("v:") + QString::fromLatin1(key)));
    }
    const QMap<QString, QString> all = blockingWait(store.readAll());
    for (const char* prefix : {"vesk_chat_e2ee_v4:device:7:", "vesk_chat_e2ee_v4:device", "vesk_chat_e2ee_v4:", "", "nothing",
                               "vesk_chat_e2ee_v4:account:7"}) {
        const QString text = QString::fromLatin1(prefix);
        store.calls.clear();
        EXPECT_EQ(blockingWait(store.readAllWithPrefix(text)), filtered(all, text)) << prefix;
        ASSERT_EQ(store.calls.size(), 1);
        EXPECT_EQ(store.calls[0].operation, SecureStoreOperation::ReadAllWithPrefix);
        EXPECT_EQ(store.calls[0].key, text);
    }
    EXPECT_EQ(blockingWait(store.readAllWithPrefix(QStringLiteral("vesk_chat_e2ee_v4:device:7:"))).size(), 2);
    store.failReads = true;
    EXPECT_THROW(static_cast<void>(blockingWait(store.readAllWithPrefix(QStringLiteral("v")))), SecureStoreError);
}

} // namespace
} // namespace vesk
