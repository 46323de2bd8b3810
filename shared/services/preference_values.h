#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <QVariant>

#include <optional>

namespace vesk {

// The typed device preferences the shared chrome keeps (the split view's
// width): exact string keys, JSON-like values (double, bool, text). The
// state core's preferences file stands behind it in the application.
class PreferenceValues {
public:
    PreferenceValues() = default;
    PreferenceValues(const PreferenceValues&) = delete;
    PreferenceValues& operator=(const PreferenceValues&) = delete;
    virtual ~PreferenceValues();

    // An invalid QVariant when the key is absent.
    [[nodiscard]] virtual QCoro::Task<QVariant> read(QString key) = 0;
    [[nodiscard]] virtual QCoro::Task<void> write(QString key, QVariant value) = 0;
};

// Values in memory: the default until a real store is installed, and the
// store of logic tests (reads and writes can be made to fail).
class InMemoryPreferenceValues final : public PreferenceValues {
public:
    [[nodiscard]] QCoro::Task<QVariant> read(QString key) override;
    [[nodiscard]] QCoro::Task<void> write(QString key, QVariant value) override;

    QHash<QString, QVariant> values;
    bool failReads = false;
    bool failWrites = false;
    int writeCount = 0;
};

} // namespace vesk
