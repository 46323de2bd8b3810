#include "engine/standard_message_codec.h"

#include <QList>
#include <QStringDecoder>
#include <QVariantList>
#include <QVariantMap>

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

namespace vesk {
namespace {

enum Tag : quint8 {
    kNull = 0x00,
    kFalse = 0x01,
    kTrue = 0x02,
    kInt32 = 0x10,
    kInt64 = 0x11,
    kDouble = 0x12,
    kString = 0x20,
    kBytes = 0x21,
    kInt32List = 0x30,
    kInt64List = 0x31,
    kDoubleList = 0x32,
    kList = 0x40,
    kMap = 0x41,
};

constexpr int kMaxVarintBytes = 5;

template<typename T>
void appendLittleEndian(QByteArray& out, T value)
{
    using U = std::make_unsigned_t<T>;
    auto bits = static_cast<U>(value);
    for (std::size_t i = 0; i < sizeof(U); ++i) {
        out.append(static_cast<char>(bits & 0xFF));
        bits = static_cast<U>(bits >> 8);
    }
}

void appendDouble(QByteArray& out, double value)
{
    appendLittleEndian(out, std::bit_cast<quint64>(value));
}

void appendSize(QByteArray& out, qsizetype size)
{
    auto rest = static_cast<quint64>(size);
    while (rest >= 0x80) {
        out.append(static_cast<char>((rest & 0x7F) | 0x80));
        rest >>= 7;
    }
    out.append(static_cast<char>(rest));
}

void appendUtf8(QByteArray& out, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    appendSize(out, utf8.size());
    out.append(utf8);
}

template<typename T>
void appendFixedList(QByteArray& out, Tag tag, const QList<T>& list)
{
    out.append(static_cast<char>(tag));
    appendSize(out, list.size());
    for (const T item : list) {
        if constexpr (std::is_same_v<T, double>) {
            appendDouble(out, item);
        } else {
            appendLittleEndian(out, item);
        }
    }
}

bool write(QByteArray& out, const QVariant& value, int depth);

bool writeList(QByteArray& out, const QVariantList& list, int depth)
{
    out.append(static_cast<char>(kList));
    appendSize(out, list.size());
    for (const QVariant& item : list) {
        if (!write(out, item, depth + 1)) {
            return false;
        }
    }
    return true;
}

bool writeMap(QByteArray& out, const QVariantMap& map, int depth)
{
    out.append(static_cast<char>(kMap));
    appendSize(out, map.size());
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        appendUtf8(out, it.key());
        if (!write(out, it.value(), depth + 1)) {
            return false;
        }
    }
    return true;
}

bool write(QByteArray& out, const QVariant& value, int depth)
{
    if (StandardMessageCodec::isNull(value)) {
        out.append(static_cast<char>(kNull));
        return true;
    }
    const QMetaType type = value.metaType();
    switch (type.id()) {
    case QMetaType::Bool:
        out.append(static_cast<char>(value.toBool() ? kTrue : kFalse));
        return true;
    case QMetaType::Int:
        out.append(static_cast<char>(kInt32));
        appendLittleEndian(out, value.value<qint32>());
        return true;
    case QMetaType::LongLong:
        out.append(static_cast<char>(kInt64));
        appendLittleEndian(out, value.value<qint64>());
        return true;
    case QMetaType::Double:
        out.append(static_cast<char>(kDouble));
        appendDouble(out, value.toDouble());
        return true;
    case QMetaType::QString:
        out.append(static_cast<char>(kString));
        appendUtf8(out, value.toString());
        return true;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        out.append(static_cast<char>(kBytes));
        appendSize(out, bytes.size());
        out.append(bytes);
        return true;
    }
    case QMetaType::QVariantList:
        return depth < StandardMessageCodec::kMaxDepth && writeList(out, value.toList(), depth);
    case QMetaType::QVariantMap:
        return depth < StandardMessageCodec::kMaxDepth && writeMap(out, value.toMap(), depth);
    default:
        break;
    }
    if (type == QMetaType::fromType<QList<qint32>>()) {
        appendFixedList(out, kInt32List, value.value<QList<qint32>>());
        return true;
    }
    if (type == QMetaType::fromType<QList<qint64>>()) {
        appendFixedList(out, kInt64List, value.value<QList<qint64>>());
        return true;
    }
    if (type == QMetaType::fromType<QList<double>>()) {
        appendFixedList(out, kDoubleList, value.value<QList<double>>());
        return true;
    }
    return false;
}

class Reader {
public:
    Reader(QByteArrayView bytes, qsizetype& pos) : bytes_(bytes), pos_(pos) { }

    std::optional<QVariant> value(int depth)
    {
        const auto tag = byte();
        if (!tag) {
            return std::nullopt;
        }
        switch (*tag) {
        case kNull:
            return QVariant();
        case kFalse:
            return QVariant(false);
        case kTrue:
            return QVariant(true);
        case kInt32:
            return wrap(fixed<qint32>());
        case kInt64:
            return wrap(fixed<qint64>());
        case kDouble:
            return wrap(fixedDouble());
        case kString:
            return wrap(utf8());
        case kBytes:
            return wrap(rawBytes());
        case kInt32List:
            return wrap(fixedList<qint32>());
        case kInt64List:
            return wrap(fixedList<qint64>());
        case kDoubleList:
            return wrap(fixedList<double>());
        case kList:
            return depth < StandardMessageCodec::kMaxDepth ? list(depth) : std::nullopt;
        case kMap:
            return depth < StandardMessageCodec::kMaxDepth ? map(depth) : std::nullopt;
        default:
            return std::nullopt;
        }
    }

private:
    template<typename T>
    static std::optional<QVariant> wrap(const std::optional<T>& item)
    {
        if (!item) {
            return std::nullopt;
        }
        return QVariant::fromValue(*item);
    }

    [[nodiscard]] qsizetype remaining() const { return bytes_.size() - pos_; }

    std::optional<quint8> byte()
    {
        if (remaining() < 1) {
            return std::nullopt;
        }
        return static_cast<quint8>(bytes_[pos_++]);
    }

    std::optional<qsizetype> size()
    {
        quint64 result = 0;
        for (int i = 0; i < kMaxVarintBytes; ++i) {
            const auto next = byte();
            if (!next) {
                return std::nullopt;
            }
            result |= static_cast<quint64>(*next & 0x7F) << (7 * i);
            if ((*next & 0x80) == 0) {
                // One form per number: a zero last group after the first is padding.
                if (i > 0 && *next == 0) {
                    return std::nullopt;
                }
                if (result > static_cast<quint64>(std::numeric_limits<qint32>::max())) {
                    return std::nullopt;
                }
                return static_cast<qsizetype>(result);
            }
        }
        return std::nullopt;
    }

    template<typename T>
    std::optional<T> fixed()
    {
        using U = std::make_unsigned_t<T>;
        if (remaining() < static_cast<qsizetype>(sizeof(U))) {
            return std::nullopt;
        }
        U bits = 0;
        for (std::size_t i = 0; i < sizeof(U); ++i) {
            bits |= static_cast<U>(static_cast<U>(static_cast<quint8>(bytes_[pos_++])) << (8 * i));
        }
        return static_cast<T>(bits);
    }

    std::optional<double> fixedDouble()
    {
        const auto bits = fixed<quint64>();
        if (!bits) {
            return std::nullopt;
        }
        return std::bit_cast<double>(*bits);
    }

    // A size prefix and the bytes it announces, never past the end.
    std::optional<QByteArrayView> sizedBytes()
    {
        const auto length = size();
        if (!length || *length > remaining()) {
            return std::nullopt;
        }
        const QByteArrayView view = bytes_.sliced(pos_, *length);
        pos_ += *length;
        return view;
    }

    std::optional<QByteArray> rawBytes()
    {
        const auto view = sizedBytes();
        if (!view) {
            return std::nullopt;
        }
        return view->toByteArray();
    }

    std::optional<QString> utf8()
    {
        const auto view = sizedBytes();
        if (!view) {
            return std::nullopt;
        }
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(*view);
        if (decoder.hasError()) {
            return std::nullopt;
        }
        return text;
    }

    template<typename T>
    std::optional<QList<T>> fixedList()
    {
        const auto count = size();
        if (!count || *count > remaining() / static_cast<qsizetype>(sizeof(T))) {
            return std::nullopt;
        }
        QList<T> list;
        list.reserve(*count);
        for (qsizetype i = 0; i < *count; ++i) {
            if constexpr (std::is_same_v<T, double>) {
                list.append(*fixedDouble());
            } else {
                list.append(*fixed<T>());
            }
        }
        return list;
    }

    std::optional<QVariant> list(int depth)
    {
        // Every element takes at least one byte, so a count beyond the
        // remaining bytes is a lie: refuse it before reserving memory.
        const auto count = size();
        if (!count || *count > remaining()) {
            return std::nullopt;
        }
        QVariantList list;
        list.reserve(*count);
        for (qsizetype i = 0; i < *count; ++i) {
            auto item = value(depth + 1);
            if (!item) {
                return std::nullopt;
            }
            list.append(std::move(*item));
        }
        return QVariant(std::move(list));
    }

    std::optional<QVariant> map(int depth)
    {
        const auto count = size();
        if (!count || *count > remaining() / 2) {
            return std::nullopt;
        }
        QVariantMap map;
        for (qsizetype i = 0; i < *count; ++i) {
            auto key = utf8();
            if (!key) {
                return std::nullopt;
            }
            auto item = value(depth + 1);
            if (!item) {
                return std::nullopt;
            }
            map.insert(*key, std::move(*item));
        }
        return QVariant(std::move(map));
    }

    QByteArrayView bytes_;
    qsizetype& pos_;
};

} // namespace

bool StandardMessageCodec::isNull(const QVariant& value)
{
    return !value.isValid() || value.metaType() == QMetaType::fromType<std::nullptr_t>();
}

bool StandardMessageCodec::writeValue(QByteArray& out, const QVariant& value)
{
    const qsizetype start = out.size();
    if (write(out, value, 0)) {
        return true;
    }
    out.truncate(start);
    return false;
}

std::optional<QVariant> StandardMessageCodec::readValue(QByteArrayView bytes, qsizetype& pos)
{
    if (pos < 0 || pos > bytes.size()) {
        return std::nullopt;
    }
    return Reader(bytes, pos).value(0);
}

std::optional<QByteArray> StandardMessageCodec::encode(const QVariant& value)
{
    QByteArray out;
    if (!writeValue(out, value)) {
        return std::nullopt;
    }
    return out;
}

std::optional<QVariant> StandardMessageCodec::decode(QByteArrayView bytes)
{
    qsizetype pos = 0;
    auto value = readValue(bytes, pos);
    if (!value || pos != bytes.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace vesk
