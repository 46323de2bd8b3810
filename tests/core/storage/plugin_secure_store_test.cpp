#include "core/storage/plugin_secure_store.h"
#include "core/storage/secure_store_error.h"
#include "core/util/async/blocking_wait.h"
#include "engine/plugin_keys.h"
#include "engine/secure_store_component.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

// A component that keeps entries in memory or answers one failure.
class ScriptedComponent final : public SecureStoreComponent {
public:
    ScriptedComponent() : SecureStoreComponent(QString(plugin_keys::kSecureStore)) {}

    [[nodiscard]] bool isAvailable() const override { return available; }

    QCoro::Task<SecureStoreResult<std::optional<QString>>> read(QString key) override
    {
        using Result = SecureStoreResult<std::optional<QString>>;
        if (failure) {
            co_return Result(*failure);
        }
        const auto found = entries.constFind(key);
        co_return Result(found == entries.constEnd() ? std::optional<QString>() : std::optional<QString>(*found));
    }
    QCoro::Task<SecureStoreResult<SecureStoreDone>> write(QString key, QString value) override
    {
        if (failure) {
            co_return SecureStoreResult<SecureStoreDone>(*failure);
        }
        entries.insert(key, value);
        co_return SecureStoreResult<SecureStoreDone>(SecureStoreDone());
    }
    QCoro::Task<SecureStoreResult<SecureStoreDone>> writeAll(SecureStoreEntries values) override
    {
        if (failure) {
            co_return SecureStoreResult<SecureStoreDone>(*failure);
        }
        for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
            entries.insert(it.key(), it.value());
        }
        co_return SecureStoreResult<SecureStoreDone>(SecureStoreDone());
    }
    QCoro::Task<SecureStoreResult<SecureStoreDone>> remove(QString key) override
    {
        if (failure) {
            co_return SecureStoreResult<SecureStoreDone>(*failure);
        }
        entries.remove(key);
        co_return SecureStoreResult<SecureStoreDone>(SecureStoreDone());
    }
    QCoro::Task<SecureStoreResult<SecureStoreEntries>> readAll() override
    {
        if (failure) {
            co_return SecureStoreResult<SecureStoreEntries>(*failure);
        }
        co_return SecureStoreResult<SecureStoreEntries>(entries);
    }
    QCoro::Task<SecureStoreResult<SecureStoreEntries>> readAllWithPrefix(QString prefix) override
    {
        if (failure) {
            co_return SecureStoreResult<SecureStoreEntries>(*failure);
        }
        SecureStoreEntries matching;
        for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
            if (it.key().startsWith(prefix)) {
                matching.insert(it.key(), it.value());
            }
        }
        co_return SecureStoreResult<SecureStoreEntries>(matching);
    }

    bool available = true;
    std::optional<SecureStoreFailure> failure;
    SecureStoreEntries entries;
};

TEST(PluginSecureStore, PassesValuesThrough)
{
    ScriptedComponent component;
    PluginSecureStore store(&component);
    EXPECT_EQ(blockingWait(store.read(QStringLiteral("k"))), std::nullopt);
    blockingWait(store.write(QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_EQ(component.entries.value(QStringLiteral("k")), QStringLiteral("v"));
    EXPECT_EQ(blockingWait(store.read(QStringLiteral("k"))), QStringLiteral("v"));
    EXPECT_EQ(blockingWait(store.readAll()), component.entries);
    blockingWait(store.remove(QStringLiteral("k")));
    EXPECT_TRUE(component.entries.isEmpty());
    const SecureStoreEntries both{{QStringLiteral("a"), QStringLiteral("1")}, {QStringLiteral("b"), QStringLiteral("2")}};
    blockingWait(store.writeAll(both));
    EXPECT_EQ(component.entries, both);
}

TEST(PluginSecureStore, FailuresBecomeTheTypedErrorOfTheirKind)
{
    const std::pair<SecureStoreFailureKind, SecureStoreError::Kind> kinds[] = {
        {SecureStoreFailureKind::Unavailable, SecureStoreError::Kind::Unavailable},
        {SecureStoreFailureKind::Corrupted, SecureStoreError::Kind::Corrupted},
        {SecureStoreFailureKind::Storage, SecureStoreError::Kind::Storage},
    };
    for (const auto& [from, to] : kinds) {
        ScriptedComponent component;
        component.failure = SecureStoreFailure{from, QStringLiteral("why")};
        PluginSecureStore store(&component);
        const auto expectKind = [&](auto task) {
            try {
                blockingWait(std::move(task));
                ADD_FAILURE() << "no error";
            } catch (const SecureStoreError& error) {
                EXPECT_EQ(error.kind(), to);
                EXPECT_EQ(error.message(), QStringLiteral("why"));
            }
        };
        expectKind(store.read(QStringLiteral("k")));
        expectKind(store.write(QStringLiteral("k"), QStringLiteral("v")));
        expectKind(store.writeAll({{QStringLiteral("k"), QStringLiteral("v")}}));
        expectKind(store.remove(QStringLiteral("k")));
        expectKind(store.readAll());
    }
}

TEST(PluginSecureStore, NoComponentOrAnUnavailableOneFailsAsUnavailable)
{
    ScriptedComponent unavailable;
    unavailable.available = false;
    for (SecureStoreComponent* component : {static_cast<SecureStoreComponent*>(nullptr),
                                            static_cast<SecureStoreComponent*>(&unavailable)}) {
        PluginSecureStore store(component);
        try {
            blockingWait(store.read(QStringLiteral("k")));
            ADD_FAILURE() << "no error";
        } catch (const SecureStoreError& error) {
            EXPECT_EQ(error.kind(), SecureStoreError::Kind::Unavailable);
        }
    }
}

} // namespace
} // namespace vesk
