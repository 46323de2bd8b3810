#include "desktop/channel_conventions.h"

#include "engine/method_result.h"

namespace vesk {

ChannelOutcome ChannelOutcome::failure(const char* code, const char* message)
{
    return ChannelOutcome{.code = QString::fromLatin1(code), .message = QString::fromLatin1(message), .value = {}};
}

ChannelOutcome ChannelOutcome::failure(const char* code, QString message)
{
    return ChannelOutcome{.code = QString::fromLatin1(code), .message = std::move(message), .value = {}};
}

ChannelOutcome ChannelOutcome::success(QVariantMap value)
{
    return ChannelOutcome{.code = {}, .message = {}, .value = std::move(value)};
}

void ChannelOutcome::answer(const MethodResult& result) const
{
    if (succeeded()) {
        result.success(value);
    } else {
        result.error(code, message);
    }
}

std::optional<QString> stringArgument(const QVariantMap& map, const QString& key)
{
    const auto it = map.constFind(key);
    if (it == map.cend() || it->typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return it->toString();
}

std::optional<qint64> int64Argument(const QVariantMap& map, const QString& key)
{
    const auto it = map.constFind(key);
    if (it == map.cend()) {
        return std::nullopt;
    }
    if (it->typeId() == QMetaType::LongLong) {
        return it->toLongLong();
    }
    if (it->typeId() == QMetaType::Int) {
        return qint64(it->toInt());
    }
    return std::nullopt;
}

} // namespace vesk
