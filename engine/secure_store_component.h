#pragma once

#include "engine/plugin_component.h"
#include "engine/vesk_engine_export.h"

#include <QMap>
#include <QString>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <variant>

namespace vesk {

// Why a secure-store operation failed. Failures travel as values: an
// exception thrown on one side of the program and caught on the other
// would need shared type information that the two sides do not have.
enum class SecureStoreFailureKind : std::uint8_t {
    // The key keeper (the Secret Service) cannot be reached, is locked or
    // did not answer in time; a later attempt may succeed.
    Unavailable,
    // Stored data does not authenticate or does not match its key.
    Corrupted,
    // The store's own files could not be read or written.
    Storage,
};

struct SecureStoreFailure {
    SecureStoreFailureKind kind = SecureStoreFailureKind::Unavailable;
    // Why, for logs and error texts; never holds a key or a value.
    QString message;
};

// The value of a write or a removal that succeeded.
struct SecureStoreDone {};

// QCoro 0.8 keeps a task's value in a variant of its own and assigns any
// co_returned value that converts to T straight into it: co_return a whole
// SecureStoreResult<T> (never a std::monostate, and never a member lvalue,
// which it moves from).
template<typename T>
using SecureStoreResult = std::variant<T, SecureStoreFailure>;

// Every entry, by key.
using SecureStoreEntries = QMap<QString, QString>;

// The secure key-value store of texts that the program registers under
// plugin_keys::kSecureStore. Calls are made on the event-loop thread; the
// work runs elsewhere and the tasks resume there. Operations complete in
// the order they were called. A missing key is a read of none, not a
// failure. Tasks still running when the component is released complete.
class VESK_ENGINE_EXPORT SecureStoreComponent : public PluginComponent {
public:
    using PluginComponent::PluginComponent;
    ~SecureStoreComponent() override;

    [[nodiscard]] virtual QCoro::Task<SecureStoreResult<std::optional<QString>>> read(QString key) = 0;
    [[nodiscard]] virtual QCoro::Task<SecureStoreResult<SecureStoreDone>> write(QString key, QString value) = 0;
    // Writes every entry in one transaction: on failure none of them changed.
    [[nodiscard]] virtual QCoro::Task<SecureStoreResult<SecureStoreDone>> writeAll(SecureStoreEntries entries) = 0;
    // Removing a missing key succeeds.
    [[nodiscard]] virtual QCoro::Task<SecureStoreResult<SecureStoreDone>> remove(QString key) = 0;
    [[nodiscard]] virtual QCoro::Task<SecureStoreResult<SecureStoreEntries>> readAll() = 0;
    // readAll's entries whose key starts with `prefix`; the others are
    // neither opened nor decrypted.
    [[nodiscard]] virtual QCoro::Task<SecureStoreResult<SecureStoreEntries>> readAllWithPrefix(QString prefix) = 0;
};

} // namespace vesk
