#pragma once

#include "core/json/json_value.h"
#include "core/models/short_ad_rules.h"
#include "core/util/instant.h"

#include <QString>

#include <optional>
#include <vector>

namespace vesk {

// One ad offer a creator may attach to an own clip.
class ShortAdOption {
public:
    struct Fields {
        QString optionToken;
        QString assignmentId;
        QString offerId;
        QString creativeId;
        QString variantId;
        ShortAdSize size = ShortAdSize::small;
        // Allowed for the size, in first-seen order, without repeats.
        std::vector<ShortAdSlot> allowedSlots;
        QString mediaUrl;
        QString advertiser;
        QString erid;
        std::optional<Instant> optionExpiresAt;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    ShortAdOption() = default;
    explicit ShortAdOption(Fields fields) : m(std::move(fields)) {}
    [[nodiscard]] static ShortAdOption fromJson(const JsonObject& json);

    [[nodiscard]] const QString& optionToken() const noexcept { return m.optionToken; }
    [[nodiscard]] const QString& assignmentId() const noexcept { return m.assignmentId; }
    [[nodiscard]] const QString& offerId() const noexcept { return m.offerId; }
    [[nodiscard]] const QString& creativeId() const noexcept { return m.creativeId; }
    [[nodiscard]] const QString& variantId() const noexcept { return m.variantId; }
    [[nodiscard]] ShortAdSize size() const noexcept { return m.size; }
    [[nodiscard]] const std::vector<ShortAdSlot>& allowedSlots() const noexcept { return m.allowedSlots; }
    [[nodiscard]] const QString& mediaUrl() const noexcept { return m.mediaUrl; }
    [[nodiscard]] const QString& advertiser() const noexcept { return m.advertiser; }
    [[nodiscard]] const QString& erid() const noexcept { return m.erid; }
    [[nodiscard]] const std::optional<Instant>& optionExpiresAt() const noexcept { return m.optionExpiresAt; }

    // The expiry exists and lies more than 300 seconds after now.
    [[nodiscard]] bool isFresh(Instant now) const;
    [[nodiscard]] bool isUsable(Instant now) const;
    [[nodiscard]] bool isUsable() const;
    [[nodiscard]] bool permits(ShortAdSlot slot) const;
    [[nodiscard]] bool sameCreativeAs(const ShortAdOption& other) const;

    friend bool operator==(const ShortAdOption&, const ShortAdOption&) = default;

private:
    Fields m;
};

// The offers of the partner programme for a creator's clip.
class ShortAdOptions {
public:
    // The inactive value.
    ShortAdOptions() = default;
    ShortAdOptions(bool partnerProgramActive, std::vector<ShortAdOption> options, bool sawOptionsWithoutExpiry)
        : m_active(partnerProgramActive), m_options(std::move(options)), m_sawWithoutExpiry(sawOptionsWithoutExpiry)
    {
    }

    [[nodiscard]] static ShortAdOptions fromJson(const JsonObject& json);
    [[nodiscard]] static ShortAdOptions fromJson(const JsonObject& json, Instant now);

    [[nodiscard]] bool partnerProgramActive() const noexcept { return m_active; }
    [[nodiscard]] const std::vector<ShortAdOption>& options() const noexcept { return m_options; }
    [[nodiscard]] bool sawOptionsWithoutExpiry() const noexcept { return m_sawWithoutExpiry; }

    friend bool operator==(const ShortAdOptions&, const ShortAdOptions&) = default;

private:
    bool m_active = false;
    std::vector<ShortAdOption> m_options;
    bool m_sawWithoutExpiry = false;
};

} // namespace vesk
