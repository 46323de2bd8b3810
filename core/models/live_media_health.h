#pragma once

#include "core/json/json_value.h"
#include "core/util/instant.h"

#include <QString>

#include <optional>

namespace vesk {

// The service's view of the media path of a stream.
class LiveMediaHealth {
public:
    struct Fields {
        QString pathState = QStringLiteral("unknown");
        std::optional<Instant> lastCheckedAt;
        std::optional<Instant> stateChangedAt;
        std::optional<Instant> firstReadyAt;
        std::optional<Instant> lastReadyAt;
        std::optional<Instant> missingSince;
        std::optional<Instant> controlUnavailableSince;
        std::optional<Instant> pathReadyAt;
        qint64 bytesReceived = 0;
        qint64 bytesSent = 0;
        qint64 trackCount = 0;
        qint64 videoWidth = 0;
        qint64 videoHeight = 0;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    LiveMediaHealth() = default;
    explicit LiveMediaHealth(Fields fields) : m(std::move(fields)) {}
    [[nodiscard]] static LiveMediaHealth fromJson(const JsonValue& value);

    [[nodiscard]] const QString& pathState() const noexcept { return m.pathState; }
    [[nodiscard]] const std::optional<Instant>& lastCheckedAt() const noexcept { return m.lastCheckedAt; }
    [[nodiscard]] const std::optional<Instant>& stateChangedAt() const noexcept { return m.stateChangedAt; }
    [[nodiscard]] const std::optional<Instant>& firstReadyAt() const noexcept { return m.firstReadyAt; }
    [[nodiscard]] const std::optional<Instant>& lastReadyAt() const noexcept { return m.lastReadyAt; }
    [[nodiscard]] const std::optional<Instant>& missingSince() const noexcept { return m.missingSince; }
    [[nodiscard]] const std::optional<Instant>& controlUnavailableSince() const noexcept { return m.controlUnavailableSince; }
    [[nodiscard]] const std::optional<Instant>& pathReadyAt() const noexcept { return m.pathReadyAt; }
    [[nodiscard]] qint64 bytesReceived() const noexcept { return m.bytesReceived; }
    [[nodiscard]] qint64 bytesSent() const noexcept { return m.bytesSent; }
    [[nodiscard]] qint64 trackCount() const noexcept { return m.trackCount; }
    [[nodiscard]] qint64 videoWidth() const noexcept { return m.videoWidth; }
    [[nodiscard]] qint64 videoHeight() const noexcept { return m.videoHeight; }

    friend bool operator==(const LiveMediaHealth&, const LiveMediaHealth&) = default;

private:
    Fields m;
};

} // namespace vesk
