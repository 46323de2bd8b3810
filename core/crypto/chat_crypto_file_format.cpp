// The chunked file format's synchronous pieces, apart from the service's
// coroutines so that the format's fuzz target can build them.
#include "core/crypto/chat_crypto_service.h"

#include "core/crypto/crypto_json_fields.h"
#include "core/storage/storage_io_error.h"
#include "core/util/errors.h"

#include <QtEndian>

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vesk {

namespace {

constexpr qint64 kMaxRead = 1'048'576 + 16;
constexpr qint64 kMaxIndex = 4'294'967'295;

} // namespace

QByteArray ChatCryptoService::fileMagic() { return QByteArrayLiteral("VESKE3F1"); }

qint64 ChatCryptoService::mediaChunkSize(const QString& messageType)
{
    return messageType == u"video" || messageType == u"voice" ? 65'536 : 262'144;
}

QByteArray ChatCryptoService::readExact(int descriptor, qint64 n)
{
    if (n < 0 || n > kMaxRead) {
        throw FormatError(QStringLiteral("invalid encrypted attachment length"));
    }
    QByteArray out(qsizetype(n), Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < out.size()) {
        const ssize_t got = ::read(descriptor, out.data() + filled, size_t(out.size() - filled));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw StorageIoError(QStringLiteral("Cannot read the encrypted attachment: ") +
                                 QString::fromLocal8Bit(std::strerror(errno)),
                             QString());
        }
        if (got == 0) {
            throw FormatError(QStringLiteral("truncated encrypted attachment"));
        }
        filled += got;
    }
    return out;
}

bool ChatCryptoService::bytesEqual(QByteArrayView a, QByteArrayView b) noexcept
{
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

qint64 ChatCryptoService::positiveInt(const JsonValue& value)
{
    if (value.isInt()) {
        return value.toInt();
    }
    bool ok = false;
    const qint64 parsed = fieldText(value).toLongLong(&ok);
    return ok ? parsed : 0;
}

QByteArray ChatCryptoService::uint32(quint32 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray ChatCryptoService::chunkNonce(QByteArrayView prefix, qint64 chunkIndex)
{
    if (chunkIndex < 0 || chunkIndex > kMaxIndex) {
        throw FormatError(QStringLiteral("invalid encrypted attachment nonce"));
    }
    return prefix.toByteArray() + uint32(quint32(chunkIndex));
}

QString ChatCryptoService::cleanExtension(const QString& extension)
{
    QString clean;
    for (const QChar c : extension.trimmed()) {
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) {
            clean.append(c);
        }
    }
    return clean.size() > 16 ? QString() : clean;
}

} // namespace vesk
