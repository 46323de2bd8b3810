#pragma once

#include <QString>

#include <optional>

namespace vesk {

// The authorisation state when an operation started, compared after every wait.
struct ApiAuthContext {
    qint64 generation = 0;
    std::optional<QString> token;
    QString authScheme;
    std::optional<QString> sessionId;
};

} // namespace vesk
