#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vesk {

// What a media lease answers for a scoped image: the bytes with the
// service's validator of them, or no bytes and the validator the service
// confirmed as still valid.
struct ScopedImageRepresentation {
    std::optional<QByteArray> bytes;
    std::optional<QString> validator;
};

} // namespace vesk
