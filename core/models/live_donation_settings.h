#pragma once

#include "core/json/json_value.h"

#include <QString>

#include <optional>

namespace vesk {

// A fundraiser of a creator or stream; amounts in kopecks.
class CreatorFundraiserSnapshot {
public:
    struct Fields {
        QString id;
        QString title;
        qint64 targetKopecks = 0;
        qint64 raisedKopecks = 0;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    static constexpr qint64 kMaxKopecks = 1'000'000'000'000;

    CreatorFundraiserSnapshot() = default;
    explicit CreatorFundraiserSnapshot(Fields fields) : m(std::move(fields)) {}
    [[nodiscard]] static CreatorFundraiserSnapshot fromJson(const JsonObject& json);

    [[nodiscard]] const QString& id() const noexcept { return m.id; }
    [[nodiscard]] const QString& title() const noexcept { return m.title; }
    [[nodiscard]] qint64 targetKopecks() const noexcept { return m.targetKopecks; }
    [[nodiscard]] qint64 raisedKopecks() const noexcept { return m.raisedKopecks; }
    // raised / target in 0.0 … 1.0; 0.0 without a target.
    [[nodiscard]] double progress() const noexcept;

    friend bool operator==(const CreatorFundraiserSnapshot&, const CreatorFundraiserSnapshot&) = default;

private:
    Fields m;
};

// The donation settings of one stream. The default value is the hidden one.
class LiveDonationSettings {
public:
    LiveDonationSettings() = default;
    LiveDonationSettings(bool visible, std::optional<CreatorFundraiserSnapshot> fundraiser)
        : m_visible(visible), m_fundraiser(std::move(fundraiser))
    {
    }
    [[nodiscard]] static LiveDonationSettings fromJson(const JsonObject& json);

    [[nodiscard]] bool visible() const noexcept { return m_visible; }
    [[nodiscard]] const std::optional<CreatorFundraiserSnapshot>& fundraiser() const noexcept { return m_fundraiser; }

    friend bool operator==(const LiveDonationSettings&, const LiveDonationSettings&) = default;

private:
    bool m_visible = false;
    std::optional<CreatorFundraiserSnapshot> m_fundraiser;
};

} // namespace vesk
