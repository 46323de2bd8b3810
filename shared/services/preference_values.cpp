#include "shared/services/preference_values.h"

#include "core/util/errors.h"

namespace vesk {

PreferenceValues::~PreferenceValues() = default;

QCoro::Task<QVariant> InMemoryPreferenceValues::read(QString key)
{
    if (failReads) {
        throw StateError(QStringLiteral("Preferences are unavailable"));
    }
    co_return values.value(key);
}

QCoro::Task<void> InMemoryPreferenceValues::write(QString key, QVariant value)
{
    if (failWrites) {
        throw StateError(QStringLiteral("Preferences are unavailable"));
    }
    ++writeCount;
    values.insert(key, value);
    co_return;
}

} // namespace vesk
