#include "core/crypto/chat_e2ee_v4_store_batch.h"

#include "core/crypto/secret_scratch.h"
#include "core/storage/secure_store.h"

namespace vesk {

ChatE2EEV4StoreBatch::~ChatE2EEV4StoreBatch()
{
    for (QString& value : m_writes) {
        crypto_detail::wipeText(value);
    }
}

QCoro::Task<std::optional<QString>> ChatE2EEV4StoreBatch::read(QString key)
{
    const auto held = m_writes.constFind(key);
    if (held != m_writes.cend()) {
        co_return *held;
    }
    std::optional<QString> stored = co_await m_store.read(std::move(key));
    co_return stored;
}

QCoro::Task<QMap<QString, QString>> ChatE2EEV4StoreBatch::readAllWithPrefix(QString prefix)
{
    QMap<QString, QString> entries = co_await m_store.readAllWithPrefix(prefix);
    for (auto it = m_writes.cbegin(); it != m_writes.cend(); ++it) {
        if (it.key().startsWith(prefix)) {
            entries.insert(it.key(), it.value());
        }
    }
    co_return entries;
}

QCoro::Task<void> ChatE2EEV4StoreBatch::commit()
{
    if (m_writes.isEmpty()) {
        co_return;
    }
    QMap<QString, QString> writes = m_writes;
    co_await m_store.writeAll(writes);
    for (QString& value : m_writes) {
        crypto_detail::wipeText(value);
    }
    m_writes.clear();
}

} // namespace vesk
