#include "core/api/recommendations/secure_uuid.h"

#include "core/util/random_source.h"

namespace vesk {

QString secureUuidV4()
{
    return secureUuidV4(SecureRandom::secure());
}

QString secureUuidV4(RandomSource& random)
{
    QByteArray bytes = random.bytes(16);
    bytes[6] = char((uchar(bytes[6]) & 0x0F) | 0x40);
    bytes[8] = char((uchar(bytes[8]) & 0x3F) | 0x80);
    const QString hex = QString::fromLatin1(bytes.toHex());
    return hex.mid(0, 8) + u'-' + hex.mid(8, 4) + u'-' + hex.mid(12, 4) + u'-' + hex.mid(16, 4) + u'-' + hex.mid(20);
}

} // namespace vesk
