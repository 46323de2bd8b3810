#pragma once

#include "core/json/json_value.h"
#include "core/models/native_push_device_item.h"
#include "core/util/instant.h"

#include <QString>

#include <vector>

namespace vesk {

// One browser push subscription.
class PushSubscriptionItem {
public:
    struct Fields {
        QString deviceLabel;
        bool isActive = true;
        Instant lastSeenAt;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    PushSubscriptionItem() = default;
    explicit PushSubscriptionItem(Fields fields) : m(std::move(fields)) {}

    [[nodiscard]] static PushSubscriptionItem fromJson(const JsonObject& json);

    [[nodiscard]] const QString& deviceLabel() const noexcept { return m.deviceLabel; }
    [[nodiscard]] bool isActive() const noexcept { return m.isActive; }
    [[nodiscard]] Instant lastSeenAt() const noexcept { return m.lastSeenAt; }

    friend bool operator==(const PushSubscriptionItem&, const PushSubscriptionItem&) = default;

private:
    Fields m;
};

// The state of push delivery to the user's browsers and devices. The
// service's public key and delivery statistics are not kept.
class PushFoundationSnapshot {
public:
    struct Fields {
        bool enabled = false;
        bool nativeEnabled = false;
        std::vector<PushSubscriptionItem> subscriptions;
        std::vector<NativePushDeviceItem> nativeDevices;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    PushFoundationSnapshot() = default;
    explicit PushFoundationSnapshot(Fields fields) : m(std::move(fields)) {}

    [[nodiscard]] static PushFoundationSnapshot fromJson(const JsonObject& json);

    [[nodiscard]] bool enabled() const noexcept { return m.enabled; }
    [[nodiscard]] bool nativeEnabled() const noexcept { return m.nativeEnabled; }
    [[nodiscard]] const std::vector<PushSubscriptionItem>& subscriptions() const noexcept { return m.subscriptions; }
    [[nodiscard]] const std::vector<NativePushDeviceItem>& nativeDevices() const noexcept { return m.nativeDevices; }

    friend bool operator==(const PushFoundationSnapshot&, const PushFoundationSnapshot&) = default;

private:
    Fields m;
};

} // namespace vesk
