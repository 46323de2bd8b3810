#pragma once

#include "core/json/json_value.h"
#include "core/util/instant.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace vesk {

// Whether ads are shown in one placement and after how many entries.
struct NativeAdPlacementSettings {
    bool enabled = false;
    qint64 interval = 6;

    friend bool operator==(const NativeAdPlacementSettings&, const NativeAdPlacementSettings&) = default;
};

// Whether native ads are on, with the three placements "feed_posts",
// "vesk_feed" and "shorts", always all three, in this order.
class NativeAdDeliveryConfig {
public:
    using Placements = std::vector<std::pair<QString, NativeAdPlacementSettings>>;

    NativeAdDeliveryConfig();
    NativeAdDeliveryConfig(bool enabled, Placements placements)
        : m_enabled(enabled), m_placements(std::move(placements))
    {
    }

    [[nodiscard]] static NativeAdDeliveryConfig fromJson(const JsonValue& value);

    [[nodiscard]] bool enabled() const noexcept { return m_enabled; }
    [[nodiscard]] const Placements& placements() const noexcept { return m_placements; }
    // The named placement; any other name gives disabled with interval 6.
    [[nodiscard]] NativeAdPlacementSettings placement(QStringView name) const;

    friend bool operator==(const NativeAdDeliveryConfig&, const NativeAdDeliveryConfig&) = default;

private:
    bool m_enabled = false;
    Placements m_placements;
};

// One native ad with its delivery contract and ERID contract.
class NativeAdItem {
public:
    struct Fields {
        QString id;
        QString title;
        QString body;
        QString mediaUrl;
        QString ctaUrl;
        QString ctaLabel;
        QString erid;
        QString advertiser;
        QString placement;
        QString deliveryToken;
        QString deliveryId;
        std::optional<Instant> deliveryExpiresAt;
        QString shareUrl;
        QString eridMode;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    NativeAdItem() = default;
    explicit NativeAdItem(Fields fields) : m(std::move(fields)) {}
    [[nodiscard]] static NativeAdItem fromJson(const JsonObject& json);

    [[nodiscard]] const QString& id() const noexcept { return m.id; }
    [[nodiscard]] const QString& title() const noexcept { return m.title; }
    [[nodiscard]] const QString& body() const noexcept { return m.body; }
    [[nodiscard]] const QString& mediaUrl() const noexcept { return m.mediaUrl; }
    [[nodiscard]] const QString& ctaUrl() const noexcept { return m.ctaUrl; }
    [[nodiscard]] const QString& ctaLabel() const noexcept { return m.ctaLabel; }
    [[nodiscard]] const QString& erid() const noexcept { return m.erid; }
    [[nodiscard]] const QString& advertiser() const noexcept { return m.advertiser; }
    [[nodiscard]] const QString& placement() const noexcept { return m.placement; }
    [[nodiscard]] const QString& deliveryToken() const noexcept { return m.deliveryToken; }
    [[nodiscard]] const QString& deliveryId() const noexcept { return m.deliveryId; }
    [[nodiscard]] const std::optional<Instant>& deliveryExpiresAt() const noexcept { return m.deliveryExpiresAt; }
    [[nodiscard]] const QString& shareUrl() const noexcept { return m.shareUrl; }
    [[nodiscard]] const QString& eridMode() const noexcept { return m.eridMode; }

    [[nodiscard]] bool hasVerifiedDelivery() const;
    [[nodiscard]] bool hasSupportedEridContract() const;
    // No expiry, or one strictly after the moment (now when not given).
    [[nodiscard]] bool deliveryIsFresh(std::optional<Instant> moment = std::nullopt) const;

    friend bool operator==(const NativeAdItem&, const NativeAdItem&) = default;

private:
    Fields m;
};

// An advertiser's offer to a creator, kept by its identifier.
class AdOffer {
public:
    AdOffer() = default;
    explicit AdOffer(QString id) : m_id(std::move(id)) {}
    [[nodiscard]] static AdOffer fromJson(const JsonObject& json);

    [[nodiscard]] const QString& id() const noexcept { return m_id; }

    friend bool operator==(const AdOffer&, const AdOffer&) = default;

private:
    QString m_id;
};

} // namespace vesk
