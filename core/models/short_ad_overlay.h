#pragma once

#include "core/json/json_value.h"
#include "core/models/short_ad_rules.h"
#include "core/util/instant.h"

#include <QString>

#include <optional>

namespace vesk {

// A sponsored overlay delivered with a clip. All texts trimmed.
class ShortAdOverlay {
public:
    struct Fields {
        QString id;
        ShortAdSize size = ShortAdSize::small;
        ShortAdSlot slot = ShortAdSlot::topCenter;
        QString mediaUrl;
        QString advertiser;
        QString disclosure = QStringLiteral("Реклама");
        QString erid;
        QString ctaLabel = QStringLiteral("Перейти");
        QString deliveryId;
        QString deliveryToken;
        QString clickUrl;
        std::optional<Instant> deliveryExpiresAt;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    ShortAdOverlay() = default;
    explicit ShortAdOverlay(Fields fields) : m(std::move(fields)) {}

    // Every field by its keys; never fails.
    [[nodiscard]] static ShortAdOverlay fromJson(const JsonValue& value);
    // An overlay only when its size and slot are recognised and its
    // contract is valid.
    [[nodiscard]] static std::optional<ShortAdOverlay> tryParse(const JsonValue& value);

    [[nodiscard]] const QString& id() const noexcept { return m.id; }
    [[nodiscard]] ShortAdSize size() const noexcept { return m.size; }
    [[nodiscard]] ShortAdSlot slot() const noexcept { return m.slot; }
    [[nodiscard]] const QString& mediaUrl() const noexcept { return m.mediaUrl; }
    [[nodiscard]] const QString& advertiser() const noexcept { return m.advertiser; }
    [[nodiscard]] const QString& disclosure() const noexcept { return m.disclosure; }
    [[nodiscard]] const QString& erid() const noexcept { return m.erid; }
    [[nodiscard]] const QString& ctaLabel() const noexcept { return m.ctaLabel; }
    [[nodiscard]] const QString& deliveryId() const noexcept { return m.deliveryId; }
    [[nodiscard]] const QString& deliveryToken() const noexcept { return m.deliveryToken; }
    [[nodiscard]] const QString& clickUrl() const noexcept { return m.clickUrl; }
    [[nodiscard]] const std::optional<Instant>& deliveryExpiresAt() const noexcept { return m.deliveryExpiresAt; }

    [[nodiscard]] bool hasValidContract() const;
    // The expiry exists and lies more than 10 seconds after now.
    [[nodiscard]] bool isFresh(Instant now) const;
    [[nodiscard]] bool isFresh() const;
    [[nodiscard]] bool isUsable(Instant now) const { return hasValidContract() && isFresh(now); }
    [[nodiscard]] bool isUsable() const;

    friend bool operator==(const ShortAdOverlay&, const ShortAdOverlay&) = default;

private:
    Fields m;
};

// Equal ids, delivery ids and delivery tokens.
[[nodiscard]] bool sameDelivery(const ShortAdOverlay& a, const ShortAdOverlay& b);

} // namespace vesk
