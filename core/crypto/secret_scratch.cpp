#include "core/crypto/secret_scratch.h"

#include "core/api/manifest/base64url.h"
#include "core/util/errors.h"

#include <algorithm>

namespace vesk::crypto_detail {

void throwFormatError(const char* message)
{
    throw FormatError(QString::fromLatin1(message));
}

QString b64OfSecret(const SecureBytes& bytes)
{
    return b64(QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool isAllZero(QByteArrayView bytes) noexcept
{
    return std::all_of(bytes.begin(), bytes.end(), [](char byte) { return byte == 0; });
}

void wipeText(QString& text) noexcept
{
    if (text.isEmpty()) {
        return;
    }
    // data() detaches: a shared buffer is copied and the copy is cleared.
    QChar* units = text.data();
    std::fill(units, units + text.size(), QChar(0));
    text.clear();
}

} // namespace vesk::crypto_detail
