#pragma once

#include <QString>
#include <QStringView>

#include <compare>
#include <optional>

class QDateTime;

namespace vesk {

// A point in time: microseconds since 1970-01-01T00:00:00Z. QDateTime keeps
// only milliseconds, so everything the service sends is held as this and
// turned into a QDateTime only for display.
class Instant {
public:
    constexpr Instant() noexcept = default;

    [[nodiscard]] static constexpr Instant fromMicros(qint64 micros) noexcept { return Instant(micros); }
    // These saturate at the ends of the int64 range instead of overflowing.
    [[nodiscard]] static Instant fromMillis(qint64 millis) noexcept;
    [[nodiscard]] static Instant fromSeconds(qint64 seconds) noexcept;
    // The local QDateTime's moment; an invalid QDateTime gives the epoch.
    [[nodiscard]] static Instant fromDateTime(const QDateTime& dateTime);

    [[nodiscard]] constexpr qint64 micros() const noexcept { return m_micros; }
    // Rounded towards negative infinity.
    [[nodiscard]] qint64 millis() const noexcept;
    [[nodiscard]] qint64 seconds() const noexcept;

    [[nodiscard]] Instant plusMicros(qint64 delta) const noexcept;

    constexpr auto operator<=>(const Instant&) const noexcept = default;

    // ISO 8601 date or date-time as the service writes it:
    //   [+-]YYYY[YY][-]MM[-]DD
    //   then optionally "T" or one space, HH[[:]MM[[:]SS[(.|,)fraction]]]
    //   then optionally an optional space and "Z", "z" or ±HH[[:]MM].
    // A zone needs a time. Only the first six fraction digits count (the
    // rest are ignored, not rounded). A text without a zone is local time.
    // Out-of-range fields (month 13, 30 February, hour 24, second 60, zone
    // hour 24) and moments beyond 100 000 000 days from the epoch give none.
    // Nothing is trimmed.
    [[nodiscard]] static std::optional<Instant> parseIso8601(QStringView text);

    // HTTP-date in its three forms (IMF-fixdate, RFC 850, asctime), case as
    // the grammar writes it, nothing trimmed. A second of 60 (leap second)
    // reads as the next minute's first second; the weekday is not checked
    // against the date. The two-digit year of the RFC 850 form is placed
    // in the century that puts it at most 50 years after the reference.
    [[nodiscard]] static std::optional<Instant> parseHttpDate(QStringView text);
    [[nodiscard]] static std::optional<Instant> parseHttpDate(QStringView text, Instant reference);

    // "2024-01-02T03:04:05.123456Z"; years outside 0..9999 as ±YYYYYY and
    // years -9999..-1 as -YYYY, so the result reads back with parseIso8601.
    [[nodiscard]] QString toIso8601Utc() const;
    // For display: milliseconds only, in the system's local time zone.
    [[nodiscard]] QDateTime toLocalDateTime() const;

private:
    constexpr explicit Instant(qint64 micros) noexcept : m_micros(micros) {}

    qint64 m_micros = 0;
};

} // namespace vesk
