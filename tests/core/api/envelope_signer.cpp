#include "tests/core/api/envelope_signer.h"

#include "core/api/manifest/base64url.h"
#include "core/json/json_writer.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <stdexcept>

namespace vesk::test {

namespace {

QString keysDir()
{
    return qEnvironmentVariable("VESK_SOURCE_DIR", QStringLiteral(".")) + QStringLiteral("/tests/core/api/keys/");
}

} // namespace

QByteArray EnvelopeSigner::sign(const QByteArray& payload, const QString& keyFile)
{
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("payload"));
    const QString out = dir.filePath(QStringLiteral("signature"));
    QFile file(in);
    if (!file.open(QIODevice::WriteOnly) || file.write(payload) != payload.size()) {
        throw std::runtime_error("cannot write payload");
    }
    file.close();
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), {QStringLiteral("pkeyutl"), QStringLiteral("-sign"), QStringLiteral("-rawin"),
                                              QStringLiteral("-inkey"), keysDir() + keyFile, QStringLiteral("-in"), in,
                                              QStringLiteral("-out"), out});
    if (!openssl.waitForFinished(20000) || openssl.exitCode() != 0) {
        throw std::runtime_error("openssl pkeyutl failed: " + openssl.readAllStandardError().toStdString());
    }
    QFile signature(out);
    if (!signature.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("no signature");
    }
    return signature.readAll();
}

JsonObject EnvelopeSigner::envelope(const QByteArray& payload, const QString& keyId, const QString& keyFile)
{
    return JsonObject{{QStringLiteral("algorithm"), QStringLiteral("Ed25519")},
                      {QStringLiteral("key_id"), keyId},
                      {QStringLiteral("payload"), b64(payload)},
                      {QStringLiteral("signature"), b64(sign(payload, keyFile))}};
}

QByteArray EnvelopeSigner::manifestPayload(qint64 sequence, qint64 issuedAt, qint64 expiresAt, int routes)
{
    JsonArray list;
    for (int i = 0; i < routes; ++i) {
        const QString host = i == 0 ? QStringLiteral("api2.vesk.test") : QStringLiteral("r%1.vesk.test").arg(i);
        list.append(JsonObject{{QStringLiteral("id"), QStringLiteral("route-%1").arg(i)},
                               {QStringLiteral("priority"), qint64(10 + i)},
                               {QStringLiteral("api_base_url"), QStringLiteral("https://%1/api").arg(host)},
                               {QStringLiteral("realtime_url"), QStringLiteral("wss://%1/ws/events/").arg(host)}});
    }
    return writeJson(JsonObject{{QStringLiteral("context"), QStringLiteral("vesk-network-route-manifest-v1")},
                                {QStringLiteral("version"), qint64(1)},
                                {QStringLiteral("sequence"), sequence},
                                {QStringLiteral("issued_at"), issuedAt},
                                {QStringLiteral("expires_at"), expiresAt},
                                {QStringLiteral("routes"), list}});
}

} // namespace vesk::test
