#include "core/api/manifest/base64url.h"

#include "core/util/errors.h"

namespace vesk {

namespace {

// Both alphabets, as a general base64 decoder reads them; canonical form is
// checked afterwards by re-encoding.
int sextet(char16_t c)
{
    if (c >= u'A' && c <= u'Z') {
        return c - u'A';
    }
    if (c >= u'a' && c <= u'z') {
        return c - u'a' + 26;
    }
    if (c >= u'0' && c <= u'9') {
        return c - u'0' + 52;
    }
    if (c == u'-' || c == u'+') {
        return 62;
    }
    if (c == u'_' || c == u'/') {
        return 63;
    }
    return -1;
}

// Decodes a padded text whose length is a multiple of four.
QByteArray decodePadded(QStringView padded)
{
    if (padded.size() % 4 != 0) {
        throw FormatError(QStringLiteral("Invalid length, must be multiple of four"));
    }
    qsizetype padding = 0;
    while (padding < padded.size() && padded.at(padded.size() - 1 - padding) == u'=') {
        ++padding;
    }
    if (padding > 2) {
        throw FormatError(QStringLiteral("Invalid padding character"));
    }
    QByteArray out;
    out.reserve(padded.size() / 4 * 3);
    quint32 buffer = 0;
    int bits = 0;
    const qsizetype dataLength = padded.size() - padding;
    for (qsizetype i = 0; i < dataLength; ++i) {
        const int value = sextet(padded.at(i).unicode());
        if (value < 0) {
            throw FormatError(QStringLiteral("Invalid character at position %1").arg(i));
        }
        buffer = (buffer << 6) | static_cast<quint32>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.append(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    return out;
}

// The core every mode shares: the trimmed text, padded to a multiple of four
// and decoded. Throws the decoder's FormatError.
QByteArray decodeTrimmed(QStringView trimmed)
{
    QString padded = trimmed.toString();
    while (padded.size() % 4 != 0) {
        padded.append(u'=');
    }
    return decodePadded(padded);
}

// Strict form: none unless the trimmed text is exactly b64 of its bytes.
std::optional<QByteArray> decodeCanonical(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.contains(u'=')) {
        return std::nullopt;
    }
    try {
        QByteArray decoded = decodeTrimmed(trimmed);
        if (b64(decoded) != trimmed) {
            return std::nullopt;
        }
        return decoded;
    } catch (const FormatError&) {
        return std::nullopt;
    }
}

} // namespace

QString b64(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QByteArray decodeB64(QStringView text, qsizetype maxBytes)
{
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.contains(u'=')) {
        throw FormatError(QStringLiteral("Non-canonical base64url"));
    }
    const QByteArray decoded = decodeTrimmed(trimmed);
    if (decoded.size() > maxBytes || b64(decoded) != trimmed) {
        throw FormatError(QStringLiteral("Invalid base64url"));
    }
    return decoded;
}

QByteArray b64decodeStrict(QStringView text)
{
    std::optional<QByteArray> decoded = decodeCanonical(text);
    if (!decoded) {
        throw FormatError(QStringLiteral("invalid base64url"));
    }
    return std::move(*decoded);
}

std::optional<QByteArray> b64decodeStrictExact(QStringView text, qsizetype length)
{
    std::optional<QByteArray> decoded = decodeCanonical(text);
    if (decoded && decoded->size() != length) {
        return std::nullopt;
    }
    return decoded;
}

QByteArray b64decodeTolerant(QStringView text)
{
    try {
        return decodeTrimmed(text.trimmed());
    } catch (const FormatError&) {
        return {};
    }
}

QByteArray b64decodeLoose(QStringView text)
{
    return decodeTrimmed(text.trimmed());
}

} // namespace vesk
