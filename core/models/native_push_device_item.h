#pragma once

#include "core/json/json_value.h"
#include "core/util/instant.h"

#include <QString>

namespace vesk {

// A push device registered for the account, listed in the notification
// settings.
class NativePushDeviceItem {
public:
    struct Fields {
        QString platform;
        QString deviceLabel;
        QString appVersion;
        bool isActive = true;
        Instant lastSeenAt;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    NativePushDeviceItem() = default;
    explicit NativePushDeviceItem(Fields fields) : m(std::move(fields)) {}

    [[nodiscard]] static NativePushDeviceItem fromJson(const JsonObject& json);

    [[nodiscard]] const QString& platform() const noexcept { return m.platform; }
    [[nodiscard]] const QString& deviceLabel() const noexcept { return m.deviceLabel; }
    [[nodiscard]] const QString& appVersion() const noexcept { return m.appVersion; }
    [[nodiscard]] bool isActive() const noexcept { return m.isActive; }
    [[nodiscard]] Instant lastSeenAt() const noexcept { return m.lastSeenAt; }

    friend bool operator==(const NativePushDeviceItem&, const NativePushDeviceItem&) = default;

private:
    Fields m;
};

} // namespace vesk
