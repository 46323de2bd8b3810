#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace vesk {

class SecureStore;

// The anti-rollback floor of the route manifest, as decimal text in the
// secure store.
class SecureVeskRouteSequenceStore {
public:
    explicit SecureVeskRouteSequenceStore(std::shared_ptr<SecureStore> store);

    // 0 when nothing (or only blanks) is stored; none when the text is not a
    // non-negative decimal integer or the store cannot be read (or there is
    // no store at all). Never throws.
    [[nodiscard]] QCoro::Task<std::optional<qint64>> read() const;
    [[nodiscard]] QCoro::Task<void> write(qint64 sequence) const;

    static constexpr QStringView kKey = u"vesk.network_routes.sequence.v1";

private:
    std::shared_ptr<SecureStore> m_store;
};

// Non-negative decimal digits only ("+1", "-1", "1.0" and " 1" are not).
[[nodiscard]] std::optional<qint64> parseNonNegativeDecimal(QStringView text);

} // namespace vesk
