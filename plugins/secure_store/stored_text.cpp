#include "plugins/secure_store/stored_text.h"

#include <QStringEncoder>
#include <QtEndian>

namespace vesk::secure_store {
namespace {

constexpr char kUtf8Form = 'u';
constexpr char kUtf16Form = 'w';

// Writes the form byte and the text into `out`; answers the length used.
// `out` must hold storedTextCapacity(text) bytes.
qsizetype writeStoredText(QStringView text, char* out)
{
    if (text.isValidUtf16()) {
        out[0] = kUtf8Form;
        QStringEncoder encoder(QStringEncoder::Utf8);
        return encoder.appendToBuffer(out + 1, text) - out;
    }
    out[0] = kUtf16Form;
    for (qsizetype i = 0; i < text.size(); ++i) {
        qToLittleEndian<quint16>(text[i].unicode(), out + 1 + 2 * i);
    }
    return 1 + 2 * text.size();
}

qsizetype storedTextCapacity(QStringView text)
{
    // Three UTF-8 bytes per unit at most; two per unit in the other form.
    return 1 + 3 * text.size();
}

} // namespace

QByteArray encodeStoredText(QStringView text)
{
    QByteArray bytes(storedTextCapacity(text), Qt::Uninitialized);
    bytes.truncate(writeStoredText(text, bytes.data()));
    return bytes;
}

SecureBytes encodeSecretText(QStringView text)
{
    SecureBytes bytes(storedTextCapacity(text));
    bytes.truncate(writeStoredText(text, reinterpret_cast<char*>(bytes.data())));
    return bytes;
}

std::optional<QString> decodeStoredText(QByteArrayView bytes)
{
    if (bytes.isEmpty()) {
        return std::nullopt;
    }
    const QByteArrayView body = bytes.sliced(1);
    if (bytes[0] == kUtf8Form) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(body);
        if (decoder.hasError()) {
            return std::nullopt;
        }
        return text;
    }
    if (bytes[0] == kUtf16Form && body.size() % 2 == 0) {
        QString text(body.size() / 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i) {
            text[i] = QChar(qFromLittleEndian<quint16>(body.data() + 2 * i));
        }
        return text;
    }
    return std::nullopt;
}

} // namespace vesk::secure_store
