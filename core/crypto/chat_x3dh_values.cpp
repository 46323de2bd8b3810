#include "core/crypto/chat_x3dh_values.h"

#include "core/crypto/chat_e2ee_v4_values.h"
#include "core/crypto/crypto_json_fields.h"
#include "core/crypto/secret_scratch.h"
#include "core/json/json_value.h"
#include "core/util/instant.h"
#include "core/util/number_text.h"
#include "core/util/sha256.h"

#include <limits>

namespace vesk::x3dh {

namespace {

using crypto_detail::throwFormatError;

// The integer of a value, or 0 when it has none.
qint64 integerOf(const JsonValue& value)
{
    if (value.isInt()) {
        return value.toInt();
    }
    return parseIntegerText(fieldText(value)).value_or(0);
}

QByteArray publicKey(const JsonValue& value, const char* error)
{
    QByteArray key = e2ee::b64decode(value);
    if (!isUsableX25519Public(key)) {
        throwFormatError(error);
    }
    return key;
}

} // namespace

qint64 positiveInt(const JsonValue& value)
{
    const qint64 number = integerOf(value);
    if (number < 1) {
        throwFormatError("invalid positive integer");
    }
    return number;
}

qint64 userId(const JsonValue& value)
{
    const qint64 number = integerOf(value);
    if (number < 1 || number > kMaxUserId) {
        throwFormatError("invalid user id");
    }
    return number;
}

qint64 ratchetCounter(const JsonValue& value)
{
    const std::optional<qint64> number =
        value.isInt() ? std::optional<qint64>(value.toInt()) : parseIntegerText(fieldText(value));
    if (!number || *number < 0) {
        throwFormatError("invalid ratchet counter");
    }
    return *number;
}

Instant unixDate(const JsonValue& value)
{
    const qint64 seconds = positiveInt(value);
    // A time our clock cannot hold (past about 292 000 years) is no
    // usable time either.
    if (seconds > std::numeric_limits<qint64>::max() / 1000000) {
        throwFormatError("invalid positive integer");
    }
    return Instant::fromSeconds(seconds);
}

QByteArray xPublic(const JsonValue& value)
{
    return publicKey(value, "invalid X25519 public key");
}

QByteArray edPublic(const JsonValue& value)
{
    return publicKey(value, "invalid Ed25519 public key");
}

bool isUsableX25519Public(QByteArrayView key) noexcept
{
    return key.size() == 32 && !crypto_detail::isAllZero(key);
}

QString fingerprint(const QString& label, const QStringList& parts)
{
    QByteArray bytes = label.toLatin1();
    for (const QString& part : parts) {
        for (const QChar unit : part) {
            if (unit.unicode() > 0x7F) {
                return QString();
            }
        }
        bytes.append('\0');
        bytes.append(part.toLatin1());
    }
    return QString::fromLatin1(sha256(bytes).toHex());
}

} // namespace vesk::x3dh
