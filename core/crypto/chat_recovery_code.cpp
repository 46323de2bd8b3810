// The recovery code's text: the secret and a 2-byte checksum in Crockford's
// Base32, eleven groups of five. The checksum only catches typing mistakes;
// the envelope's authentication is what tells a wrong code.
#include "core/crypto/chat_recovery_service.h"

#include "core/crypto/secret_scratch.h"
#include "core/util/sha256.h"

namespace vesk {
namespace {

using crypto_detail::throwFormatError;

constexpr char kAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
constexpr qsizetype kChecksumSize = 2;
constexpr qsizetype kCodeCharacters = 55; // ceil(34 * 8 / 5)
constexpr qsizetype kGroupSize = 5;

QByteArray recoveryChecksum(QByteArrayView secret)
{
    Sha256 digest;
    digest.update(QByteArrayView("vesk-recovery-code-v1"));
    digest.update(QByteArrayView("\0", 1));
    digest.update(secret);
    return digest.finish().left(kChecksumSize);
}

// Most significant bit first; the last character is filled with zero bits.
QString encodeBase32(QByteArrayView data)
{
    QString out;
    out.reserve((data.size() * 8 + 4) / 5);
    quint32 buffer = 0;
    int bits = 0;
    for (char byte : data) {
        buffer = (buffer << 8) | static_cast<unsigned char>(byte);
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            out.append(QLatin1Char(kAlphabet[(buffer >> bits) & 31]));
        }
    }
    if (bits > 0) {
        out.append(QLatin1Char(kAlphabet[(buffer << (5 - bits)) & 31]));
    }
    return out;
}

int alphabetPosition(QChar character)
{
    for (int i = 0; i < 32; ++i) {
        if (character == QLatin1Char(kAlphabet[i])) {
            return i;
        }
    }
    return -1;
}

// Into a wiped buffer: the decoded bytes are the secret.
SecureBytes decodeBase32(QStringView text)
{
    SecureBytes out(text.size() * 5 / 8);
    qsizetype written = 0;
    quint32 buffer = 0;
    int bits = 0;
    for (QChar character : text) {
        const int position = alphabetPosition(character);
        if (position < 0) {
            throwFormatError("invalid recovery code");
        }
        buffer = ((buffer << 5) | quint32(position)) & 0xfff;
        bits += 5;
        if (bits >= 8) {
            bits -= 8;
            out.data()[written++] = static_cast<unsigned char>(buffer >> bits);
        }
    }
    // The bits still waiting (3 for a full code) must all be zero.
    if (bits > 0 && (buffer & ((1u << bits) - 1)) != 0) {
        throwFormatError("invalid recovery code padding");
    }
    out.truncate(written);
    return out;
}

} // namespace

QString ChatRecoveryService::formatSecret(QByteArrayView secret)
{
    if (secret.size() != ChatRecoverySecret::kSize) {
        throwFormatError("invalid secret");
    }
    SecureBytes data(secret.size() + kChecksumSize);
    std::copy(secret.begin(), secret.end(), data.data());
    const QByteArray checksum = recoveryChecksum(secret);
    std::copy(checksum.begin(), checksum.end(), data.data() + secret.size());
    const QString characters = encodeBase32(data.view());
    QString code;
    code.reserve(characters.size() + characters.size() / kGroupSize);
    for (qsizetype i = 0; i < characters.size(); i += kGroupSize) {
        if (i > 0) {
            code.append(QLatin1Char('-'));
        }
        code.append(QStringView(characters).mid(i, kGroupSize));
    }
    return code;
}

ChatRecoverySecret ChatRecoveryService::parseSecret(QStringView typed)
{
    QString cleaned;
    cleaned.reserve(typed.size());
    for (QChar character : typed.toString().toUpper()) {
        if (character.isSpace() || character == QLatin1Char('-')) {
            continue;
        }
        if (character == QLatin1Char('O')) {
            character = QLatin1Char('0');
        } else if (character == QLatin1Char('I') || character == QLatin1Char('L')) {
            character = QLatin1Char('1');
        }
        cleaned.append(character);
    }
    if (cleaned.size() != kCodeCharacters) {
        throwFormatError("invalid recovery code length");
    }
    SecureBytes data = decodeBase32(cleaned);
    if (data.size() != ChatRecoverySecret::kSize + kChecksumSize) {
        throwFormatError("invalid recovery code");
    }
    const QByteArrayView secret = data.view().first(ChatRecoverySecret::kSize);
    if (!constantTimeEquals(recoveryChecksum(secret), data.view().sliced(ChatRecoverySecret::kSize))) {
        data.wipe();
        throwFormatError("invalid recovery code checksum");
    }
    return ChatRecoverySecret(SecureBytes(secret));
}

} // namespace vesk
