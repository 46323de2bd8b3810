#pragma once

#include "core/util/errors.h"

#include <QString>
#include <QUrl>

namespace vesk {

// An argument refused with its name and the value as given
// ("Invalid argument (baseUrl): Unsafe Vesk API base URL: \"http://x\"").
class InvalidArgumentValueError : public ArgumentError {
public:
    InvalidArgumentValueError(QString name, QString value, QString message);

    [[nodiscard]] const QString& name() const noexcept { return m_name; }
    [[nodiscard]] const QString& value() const noexcept { return m_value; }
    [[nodiscard]] QString toString() const override;

private:
    QString m_name;
    QString m_value;
};

// https only, no user information or fragment, port 443 or none, no IP
// literal, no local-only or single-label host.
[[nodiscard]] bool isSafeApiBaseUri(const QUrl& uri);
// The trimmed base without one trailing "/"; throws InvalidArgumentValueError
// "Unsafe Vesk API base URL" (argument "baseUrl") otherwise.
[[nodiscard]] QString validatedApiBaseUrl(const QString& value);

} // namespace vesk
