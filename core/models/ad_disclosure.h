#pragma once

#include "core/json/json_value.h"

#include <QString>

namespace vesk {

struct AdDisclosureReadOptions {
    // Read as an advertisement when the value says nothing either way.
    bool fallbackIsAd = false;
};

// The advertising mark any publication may carry, with its ERID token (the
// registry identifier of Russian advertising labelling) and label-only mode.
class AdDisclosure {
public:
    struct Fields {
        bool isAd = false;
        QString label;
        QString erid;
        QString advertiser;
        QString ord;
        QString tokenSource;
        bool markWithoutToken = false;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    // The no-advertising disclosure.
    AdDisclosure() = default;
    explicit AdDisclosure(Fields fields) : m(std::move(fields)) {}

    [[nodiscard]] static AdDisclosure fromJson(const JsonValue& value, AdDisclosureReadOptions options = {});
    // "is_ad", "label", "erid", "advertiser", "ord", "token_source",
    // "mark_without_token", in this order.
    [[nodiscard]] JsonObject toJson() const;

    [[nodiscard]] bool isAd() const noexcept { return m.isAd; }
    [[nodiscard]] const QString& label() const noexcept { return m.label; }
    [[nodiscard]] const QString& erid() const noexcept { return m.erid; }
    [[nodiscard]] const QString& advertiser() const noexcept { return m.advertiser; }
    [[nodiscard]] const QString& ord() const noexcept { return m.ord; }
    [[nodiscard]] const QString& tokenSource() const noexcept { return m.tokenSource; }
    [[nodiscard]] bool markWithoutToken() const noexcept { return m.markWithoutToken; }
    // "ERID: " and the token, or "" without one.
    [[nodiscard]] QString eridLabel() const;

    friend bool operator==(const AdDisclosure&, const AdDisclosure&) = default;

private:
    Fields m;
};

} // namespace vesk
