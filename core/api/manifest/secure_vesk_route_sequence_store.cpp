#include "core/api/manifest/secure_vesk_route_sequence_store.h"

#include "core/storage/secure_store.h"
#include "core/util/errors.h"

namespace vesk {

namespace {

QCoro::Task<std::optional<qint64>> readFloor(std::shared_ptr<SecureStore> store)
{
    if (!store) {
        co_return std::nullopt;
    }
    std::optional<QString> stored;
    try {
        stored = co_await store->read(SecureVeskRouteSequenceStore::kKey.toString());
    } catch (...) {
        co_return std::nullopt;
    }
    if (!stored || stored->trimmed().isEmpty()) {
        co_return qint64{0};
    }
    co_return parseNonNegativeDecimal(stored->trimmed());
}

QCoro::Task<void> writeFloor(std::shared_ptr<SecureStore> store, qint64 sequence)
{
    if (!store) {
        throw StateError(QStringLiteral("Secure store is unavailable"));
    }
    co_await store->write(SecureVeskRouteSequenceStore::kKey.toString(), QString::number(sequence));
}

} // namespace

std::optional<qint64> parseNonNegativeDecimal(QStringView text)
{
    if (text.isEmpty()) {
        return std::nullopt;
    }
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok) {
        return std::nullopt;
    }
    return value;
}

SecureVeskRouteSequenceStore::SecureVeskRouteSequenceStore(std::shared_ptr<SecureStore> store)
    : m_store(std::move(store))
{
}

QCoro::Task<std::optional<qint64>> SecureVeskRouteSequenceStore::read() const
{
    return readFloor(m_store);
}

QCoro::Task<void> SecureVeskRouteSequenceStore::write(qint64 sequence) const
{
    return writeFloor(m_store, sequence);
}

} // namespace vesk
