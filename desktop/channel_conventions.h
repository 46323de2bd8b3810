#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace vesk {

class MethodResult;

// How vesk's channel handlers answer: an error with a snake_case code and an
// English message (no details), or a success map.
struct ChannelOutcome {
    QString code;      // empty on success
    QString message;
    QVariantMap value; // on success

    [[nodiscard]] bool succeeded() const { return code.isEmpty(); }
    [[nodiscard]] static ChannelOutcome failure(const char* code, const char* message);
    [[nodiscard]] static ChannelOutcome failure(const char* code, QString message);
    [[nodiscard]] static ChannelOutcome success(QVariantMap value);
    void answer(const MethodResult& result) const;
};

// A string under key; an empty string counts as present, any other type as
// absent.
[[nodiscard]] std::optional<QString> stringArgument(const QVariantMap& map, const QString& key);

// A 64-bit or (widened) 32-bit integer under key; any other type is absent.
[[nodiscard]] std::optional<qint64> int64Argument(const QVariantMap& map, const QString& key);

} // namespace vesk
