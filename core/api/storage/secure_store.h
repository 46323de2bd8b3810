#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace vesk {

// Provisional secure key-value store interface: the state core owns the real
// one (and its Linux layer) and replaces this. A missing key is none; a
// store that cannot be used throws, so callers can fail closed.
class SecureStore {
public:
    virtual ~SecureStore();

    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    [[nodiscard]] virtual QCoro::Task<void> write(QString key, QString value) = 0;
    [[nodiscard]] virtual QCoro::Task<void> remove(QString key) = 0;
};

} // namespace vesk
