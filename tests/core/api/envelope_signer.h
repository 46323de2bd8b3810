#pragma once

#include "core/json/json_value.h"

#include <QByteArray>
#include <QString>

namespace vesk::test {

// Signs with the openssl command line and the test keys of tests/core/api/keys.
class EnvelopeSigner {
public:
    // Ed25519 signature of `payload` by the named PEM key ("route_manifest_test_key.pem").
    [[nodiscard]] static QByteArray sign(const QByteArray& payload, const QString& keyFile = defaultKey());
    [[nodiscard]] static QString defaultKey() { return QStringLiteral("route_manifest_test_key.pem"); }
    [[nodiscard]] static QString pinnedKeyId() { return QStringLiteral("681c52cfc8f471b6"); }

    // {"algorithm": "Ed25519", "key_id", "payload", "signature"} over the bytes.
    [[nodiscard]] static JsonObject envelope(const QByteArray& payload, const QString& keyId = pinnedKeyId(),
                                             const QString& keyFile = defaultKey());

    // A manifest payload with `routes` entries on *.vesk.test.
    [[nodiscard]] static QByteArray manifestPayload(qint64 sequence, qint64 issuedAt, qint64 expiresAt,
                                                    int routes = 1);
};

} // namespace vesk::test
