#pragma once

#include "core/json/json_value.h"

#include <QString>
#include <QStringView>
#include <QUrl>

#include <optional>

// The pure rules of clip ad overlays: sizes and slots, allowed placements,
// trusted creative media, recognised and first-party click links, event ids.
namespace vesk {

class ShortAdSize {
public:
    enum Value : quint8 { small, large };

    constexpr ShortAdSize(Value value = small) noexcept : m_value(value) {}
    [[nodiscard]] constexpr Value value() const noexcept { return m_value; }
    constexpr operator Value() const noexcept { return m_value; }

    // "small" or "large" after trimming, lower-casing and "-" to "_".
    [[nodiscard]] static std::optional<ShortAdSize> parse(const JsonValue& value);

private:
    Value m_value;
};

class ShortAdSlot {
public:
    enum Value : quint8 { bottom, bottomLeft, topLeft, topCenter };

    constexpr ShortAdSlot(Value value = topCenter) noexcept : m_value(value) {}
    [[nodiscard]] constexpr Value value() const noexcept { return m_value; }
    constexpr operator Value() const noexcept { return m_value; }

    // The slot words with their "small_"/"large_" forms, normalised as for
    // sizes ("Small-Top-Left" is topLeft, "bottom-center" bottom).
    [[nodiscard]] static std::optional<ShortAdSlot> parse(const JsonValue& value);

private:
    Value m_value;
};

// A large creative sits only at the bottom; a small one anywhere else.
[[nodiscard]] bool isAllowedShortAdPlacement(ShortAdSize size, ShortAdSlot slot) noexcept;

// Trusted remote media on the object storage, a service host or the default
// API host.
[[nodiscard]] bool isTrustedShortAdMediaUrl(QStringView text);

// The service's click endpoint (".../ads/short-overlays/<key>/click") on a
// service host over https:443, with exactly this delivery in its query.
[[nodiscard]] bool isRecognizedShortAdClickUrl(QStringView clickUrl, QStringView deliveryId,
                                               QStringView deliveryToken);

// The query holds exactly "delivery_id" and "delivery_token", once each,
// equal to the trimmed delivery id and token.
[[nodiscard]] bool shortAdClickQueryMatchesDelivery(const QUrl& uri, QStringView deliveryId,
                                                    QStringView deliveryToken);

// The click endpoint directly under the API base the client uses.
[[nodiscard]] bool isFirstPartyShortAdClickUrl(QStringView clickUrl, QStringView apiBaseUrl, QStringView deliveryId,
                                               QStringView deliveryToken);

// A random version-4 UUID in lower-case 8-4-4-4-12 form.
[[nodiscard]] QString newShortAdEventId();

} // namespace vesk
