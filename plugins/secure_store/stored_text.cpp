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

QList<QByteArray> storedTextPrefixes(QStringView prefix)
{
    QList<QByteArray> prefixes;
    // The UTF-8 form holds well-formed texts only; such a text may pair a
    // trailing high surrogate of the prefix with its next unit.
    QStringView wellFormed = prefix;
    if (!wellFormed.isEmpty() && wellFormed.back().isHighSurrogate()) {
        wellFormed.chop(1);
    }
    if (wellFormed.isValidUtf16()) {
        prefixes.append(encodeStoredText(wellFormed));
    }
    // The UTF-16 form is unit by unit, so the prefix's units are a prefix.
    QByteArray units(1 + 2 * prefix.size(), Qt::Uninitialized);
    units[0] = kUtf16Form;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        qToLittleEndian<quint16>(prefix[i].unicode(), units.data() + 1 + 2 * i);
    }
    prefixes.append(units);
    return prefixes;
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
