#pragma once

#include <QMap>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace vesk {

class SecureStore;

// Writes of one operation held back until it has succeeded, then stored in
// one writeAll: either every entry changes or none does. Reads see the
// held writes over the store, so the steps of an operation build on each
// other as if each write had landed. Held values are wiped when the batch
// goes (they may hold private keys).
class ChatE2EEV4StoreBatch {
public:
    explicit ChatE2EEV4StoreBatch(SecureStore& store) : m_store(store) {}
    ~ChatE2EEV4StoreBatch();
    ChatE2EEV4StoreBatch(const ChatE2EEV4StoreBatch&) = delete;
    ChatE2EEV4StoreBatch& operator=(const ChatE2EEV4StoreBatch&) = delete;

    [[nodiscard]] QCoro::Task<std::optional<QString>> read(QString key);
    // The store's entries under `prefix` with the held writes over them.
    [[nodiscard]] QCoro::Task<QMap<QString, QString>> readAllWithPrefix(QString prefix);
    void write(const QString& key, QString value) { m_writes.insert(key, std::move(value)); }
    [[nodiscard]] const QMap<QString, QString>& writes() const noexcept { return m_writes; }
    // One writeAll of everything held (nothing when empty); the batch is
    // empty afterwards.
    [[nodiscard]] QCoro::Task<void> commit();

private:
    SecureStore& m_store;
    QMap<QString, QString> m_writes;
};

} // namespace vesk
