#pragma once

#include <QString>
#include <QVariant>

namespace vesk {

// A decoded reply envelope: a value, an error, or "not implemented" (the
// empty reply).
struct MethodResponse {
    enum class Kind { Success, Error, NotImplemented };

    Kind kind = Kind::NotImplemented;
    QVariant value;     // Success
    QString errorCode;  // Error
    QString errorMessage;
    QVariant errorDetails;
};

} // namespace vesk
