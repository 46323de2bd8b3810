#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace vesk {

// A web-cabinet login link read from a QR code or a tapped link. The secret
// lives only in memory for the sign-in run: never stored, logged or shown.
struct CabinetQrLink {
    // Lower-case UUID of the sign-in request.
    QString id;
    // 43 characters of URL-safe Base64.
    QString secret;

    // https on the web domain (port 443 or none), path "/qr-login", no
    // query, a fragment of exactly "id" and "secret"; at most 512
    // characters. None for anything else.
    [[nodiscard]] static std::optional<CabinetQrLink> parse(QStringView text);
};

} // namespace vesk
