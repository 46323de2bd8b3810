#include "core/state/security/passcode_kdf.h"

#include "core/util/errors.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <openssl/evp.h>

#include <memory>

namespace vesk {

SecretBytes PasscodeKdf::derive(const SecretBytes& password, const QByteArray& salt) const
{
    SecretBytes key(static_cast<std::size_t>(m_keyBytes));
    static const unsigned char kEmpty = 0;
    const unsigned char* pass = password.isEmpty() ? &kEmpty : password.data();
    if (PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(pass), int(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()), m_iterations,
                          EVP_sha256(), m_keyBytes, key.data())
        != 1) {
        throw StateError(QStringLiteral("Passcode key derivation failed"));
    }
    return key;
}

QCoro::Task<QString> PasscodeKdf::passcodeHash(QString passcode, QString saltBase64) const
{
    const QByteArray::FromBase64Result salt =
        QByteArray::fromBase64Encoding(saltBase64.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!salt) {
        throw FormatError(QStringLiteral("Passcode salt is not Base64"));
    }
    // Shared with the worker: the buffer is wiped when the last holder lets go.
    auto secret = std::make_shared<const SecretBytes>(SecretBytes::utf8Of(QStringView(passcode).trimmed()));
    const PasscodeKdf kdf = *this;
    auto work = [kdf, secret, saltBytes = *salt] { return kdf.derive(*secret, saltBytes).toBase64(); };
    QFuture<QString> future = QtConcurrent::run(std::move(work));
    QString hash = co_await future;
    co_return hash;
}

} // namespace vesk
