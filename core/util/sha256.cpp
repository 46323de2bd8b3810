#include "core/util/sha256.h"

#include "core/util/errors.h"
#include "core/util/utf8.h"

#include <openssl/evp.h>

namespace vesk {

QByteArray sha256(QByteArrayView data)
{
    QByteArray digest(32, Qt::Uninitialized);
    unsigned int length = 0;
    if (EVP_Digest(data.data(), size_t(data.size()), reinterpret_cast<unsigned char*>(digest.data()), &length,
                   EVP_sha256(), nullptr)
            != 1
        || length != 32) {
        throw StateError(QStringLiteral("SHA-256 digest failed"));
    }
    return digest;
}

QString sha256Hex(QStringView text)
{
    return QString::fromLatin1(sha256(toUtf8Replacing(text)).toHex());
}

} // namespace vesk
