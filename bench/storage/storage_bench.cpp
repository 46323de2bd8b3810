// Run: build/bench/bench_storage. The file lies in a temporary folder (set
// TMPDIR to measure another disk). Every answered secure-store write is a
// synced commit, so the disk's sync time dominates small writes.
#include "core/storage/json_file_preferences_store.h"
#include "core/util/async/blocking_wait.h"
#include "plugins/secure_store/encrypted_store.h"
#include "plugins/secure_store/key_keeper.h"
#include "plugins/secure_store/linux_secure_store_component.h"

#include <QCoreApplication>
#include <QHash>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using vesk::SecureStoreEntries;
using vesk::SecureStoreFailure;
using vesk::secure_store::EncryptedStore;
using vesk::secure_store::KeyKeeper;
using vesk::secure_store::KeyLookup;
using vesk::SecureBytes;

// Stands in for the Secret Service, which is asked once per opening only.
class MemoryKeyKeeper final : public KeyKeeper {
public:
    KeyLookup lookup(const QString& storeId) override
    {
        KeyLookup result;
        const auto found = m_keys.constFind(storeId);
        result.status = found == m_keys.constEnd() ? KeyLookup::Status::Absent : KeyLookup::Status::Found;
        if (found != m_keys.constEnd()) {
            result.key = SecureBytes(*found);
        }
        return result;
    }
    QString store(const QString& storeId, const SecureBytes& key) override
    {
        m_keys.insert(storeId, key.view().toByteArray());
        return {};
    }

private:
    QHash<QString, QByteArray> m_keys;
};

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<EncryptedStore> store =
        std::make_unique<EncryptedStore>(dir.path() + QStringLiteral("/store.sqlite3"), std::make_unique<MemoryKeyKeeper>());
};

template<typename T>
bool ok(const vesk::SecureStoreResult<T>& result)
{
    return !std::holds_alternative<SecureStoreFailure>(result);
}

QString entryKey(int i)
{
    return QStringLiteral("vesk_chat_e2ee_v4:session:42:%1").arg(i);
}

// A ratchet-state-like JSON value of about 600 characters.
QString entryValue(int i)
{
    return QStringLiteral("{\"version\":4,\"root\":\"%1\",\"chain\":\"%2\",\"skipped\":[]}")
        .arg(QString(280, QChar(u'A' + i % 26)), QString(280, QChar(u'a' + i % 26)));
}

void fill(EncryptedStore& store, int count)
{
    // One opening, then rows; the fill is not measured.
    for (int i = 0; i < count; ++i) {
        if (!ok(store.write(entryKey(i), entryValue(i), store.issueTicket()))) {
            std::abort();
        }
    }
}

void BM_ReadAll(benchmark::State& state)
{
    Fixture fixture;
    const int count = int(state.range(0));
    fill(*fixture.store, count);
    for (auto _ : state) {
        auto all = fixture.store->readAll(fixture.store->issueTicket());
        if (!ok(all) || std::get<SecureStoreEntries>(all).size() != count) {
            state.SkipWithError("read-all failed");
            break;
        }
        benchmark::DoNotOptimize(all);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ReadAll)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ReadOne(benchmark::State& state)
{
    Fixture fixture;
    fill(*fixture.store, 5000);
    int i = 0;
    for (auto _ : state) {
        auto value = fixture.store->read(entryKey(i++ % 5000), fixture.store->issueTicket());
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_ReadOne)->Unit(benchmark::kMicrosecond);

// A draft or inbox cache of a few hundred KB rewritten again and again.
void BM_RewriteLargeValue(benchmark::State& state)
{
    Fixture fixture;
    fill(*fixture.store, 1000);
    const QString value(qsizetype(state.range(0)), QChar(u'ж'));
    for (auto _ : state) {
        if (!ok(fixture.store->write(QStringLiteral("vesk_chat_inbox_previews_v1:id:42"), value,
                                     fixture.store->issueTicket()))) {
            state.SkipWithError("write failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_RewriteLargeValue)->Arg(100 * 1024)->Arg(300 * 1024)->Arg(600 * 1024)->Unit(benchmark::kMillisecond);

void BM_WriteSmall(benchmark::State& state)
{
    Fixture fixture;
    int i = 0;
    for (auto _ : state) {
        ++i;
        if (!ok(fixture.store->write(entryKey(i % 2000), entryValue(i), fixture.store->issueTicket()))) {
            state.SkipWithError("write failed");
            break;
        }
    }
}
BENCHMARK(BM_WriteSmall)->Unit(benchmark::kMillisecond);

// One family of keys among many: only its rows are read and opened.
void BM_ReadAllWithPrefix(benchmark::State& state)
{
    Fixture fixture;
    SecureStoreEntries entries;
    for (int i = 0; i < int(state.range(0)); ++i) {
        entries.insert(entryKey(i), entryValue(i));
    }
    for (int i = 0; i < 3; ++i) {
        entries.insert(QStringLiteral("vesk_chat_e2ee_v4:device:42:s%1").arg(i), entryValue(i));
    }
    if (!ok(fixture.store->writeAll(entries, fixture.store->issueTicket()))) {
        std::abort();
    }
    for (auto _ : state) {
        auto found = fixture.store->readAllWithPrefix(QStringLiteral("vesk_chat_e2ee_v4:device:42:"),
                                                      fixture.store->issueTicket());
        if (!ok(found) || std::get<SecureStoreEntries>(found).size() != 3) {
            state.SkipWithError("prefix read failed");
            break;
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_ReadAllWithPrefix)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The same read-all through the component: the hop to the worker and back.
void BM_ComponentReadAll(benchmark::State& state)
{
    QTemporaryDir dir;
    vesk::LinuxSecureStoreComponent component(QStringLiteral("bench"), dir.path() + QStringLiteral("/store.sqlite3"),
                                              std::make_unique<MemoryKeyKeeper>());
    const int count = int(state.range(0));
    std::vector<QCoro::Task<vesk::SecureStoreResult<vesk::SecureStoreDone>>> writes;
    for (int i = 0; i < count; ++i) {
        writes.push_back(component.write(entryKey(i), entryValue(i)));
    }
    for (auto& write : writes) {
        (void)vesk::blockingWait(std::move(write));
    }
    for (auto _ : state) {
        auto all = vesk::blockingWait(component.readAll());
        benchmark::DoNotOptimize(all);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ComponentReadAll)->Arg(5000)->Unit(benchmark::kMillisecond);

// The preferences file rewritten atomically (with syncs) per change.
void BM_PreferencesWrite(benchmark::State& state)
{
    QTemporaryDir dir;
    auto store = vesk::JsonFilePreferencesStore::open(vesk::JsonFilePreferencesStore::filePathIn(dir.path()));
    for (int i = 0; i < int(state.range(0)); ++i) {
        (void)store->setString(QStringLiteral("vesk_filler_%1").arg(i), QString(100, QChar(u'x')));
    }
    qint64 n = 0;
    for (auto _ : state) {
        if (!store->setInt(QStringLiteral("counter"), ++n)) {
            state.SkipWithError("write failed");
            break;
        }
    }
}
BENCHMARK(BM_PreferencesWrite)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
