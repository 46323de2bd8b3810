#include "core/util/instant.h"

#include "core/util/civil_time.h"

namespace vesk {

namespace {

[[nodiscard]] bool isDigit(QChar c) noexcept
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

[[nodiscard]] int digitValue(QChar c) noexcept
{
    return c.unicode() - u'0';
}

// Reads n ASCII digits at pos; none when any is missing.
[[nodiscard]] std::optional<qint64> readDigits(QStringView text, qsizetype pos, qsizetype n) noexcept
{
    if (pos + n > text.size()) {
        return std::nullopt;
    }
    qint64 value = 0;
    for (qsizetype i = pos; i < pos + n; ++i) {
        if (!isDigit(text[i])) {
            return std::nullopt;
        }
        value = value * 10 + digitValue(text[i]);
    }
    return value;
}

struct DateFields {
    qint64 year = 0;
    int month = 0;
    int day = 0;
};

// The date is the run of digits and hyphens after the optional sign; its
// shape fixes the year's width (4 to 6 digits), as a backtracking match of
// \d{4,6}-?\d\d-?\d\d would.
[[nodiscard]] std::optional<DateFields> readDate(QStringView run, bool negative) noexcept
{
    for (int yearDigits = 6; yearDigits >= 4; --yearDigits) {
        for (int firstHyphen = 1; firstHyphen >= 0; --firstHyphen) {
            for (int secondHyphen = 1; secondHyphen >= 0; --secondHyphen) {
                if (yearDigits + firstHyphen + 2 + secondHyphen + 2 != run.size()) {
                    continue;
                }
                qsizetype pos = 0;
                const auto year = readDigits(run, pos, yearDigits);
                pos += yearDigits;
                if (firstHyphen && run[pos++] != u'-') {
                    continue;
                }
                const auto month = readDigits(run, pos, 2);
                pos += 2;
                if (secondHyphen && run[pos++] != u'-') {
                    continue;
                }
                const auto day = readDigits(run, pos, 2);
                if (!year || !month || !day) {
                    continue;
                }
                return DateFields{negative ? -*year : *year, int(*month), int(*day)};
            }
        }
    }
    return std::nullopt;
}

class Cursor {
public:
    explicit Cursor(QStringView text) noexcept : m_text(text) {}

    [[nodiscard]] bool atEnd() const noexcept { return m_pos >= m_text.size(); }
    [[nodiscard]] QChar peek(qsizetype ahead = 0) const noexcept
    {
        return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : QChar();
    }
    bool accept(char16_t c) noexcept
    {
        if (peek() == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    [[nodiscard]] std::optional<int> twoDigits() noexcept
    {
        const auto value = readDigits(m_text, m_pos, 2);
        if (value) {
            m_pos += 2;
        }
        return value ? std::optional<int>(int(*value)) : std::nullopt;
    }
    // ":"? followed by two digits, or nothing consumed.
    [[nodiscard]] std::optional<int> optionalColonTwoDigits() noexcept
    {
        const qsizetype start = m_pos;
        accept(u':');
        if (const auto value = twoDigits()) {
            return value;
        }
        m_pos = start;
        return std::nullopt;
    }
    [[nodiscard]] qsizetype pos() const noexcept { return m_pos; }
    void skip(qsizetype n) noexcept { m_pos += n; }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
};

} // namespace

std::optional<Instant> Instant::parseIso8601(QStringView text)
{
    qsizetype signLength = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) {
        negative = text[0] == u'-';
        signLength = 1;
    }
    qsizetype dateEnd = signLength;
    while (dateEnd < text.size() && (isDigit(text[dateEnd]) || text[dateEnd] == u'-')) {
        ++dateEnd;
    }
    const auto date = readDate(text.sliced(signLength, dateEnd - signLength), negative);
    if (!date || !civil::isValidDate(date->year, date->month, date->day)) {
        return std::nullopt;
    }

    Cursor cursor(text);
    cursor.skip(dateEnd);
    int hour = 0;
    int minute = 0;
    int second = 0;
    qint64 fraction = 0;
    std::optional<qint64> offsetSeconds;
    if (!cursor.atEnd()) {
        if (!cursor.accept(u'T') && !cursor.accept(u' ')) {
            return std::nullopt;
        }
        const auto h = cursor.twoDigits();
        if (!h) {
            return std::nullopt;
        }
        hour = *h;
        if (const auto m = cursor.optionalColonTwoDigits()) {
            minute = *m;
            if (const auto s = cursor.optionalColonTwoDigits()) {
                second = *s;
                if ((cursor.peek() == u'.' || cursor.peek() == u',') && isDigit(cursor.peek(1))) {
                    cursor.skip(1);
                    // Only the first six digits count.
                    int digits = 0;
                    while (isDigit(cursor.peek())) {
                        if (digits < 6) {
                            fraction = fraction * 10 + digitValue(cursor.peek());
                            ++digits;
                        }
                        cursor.skip(1);
                    }
                    for (; digits < 6; ++digits) {
                        fraction *= 10;
                    }
                }
            }
        }
        // Zone: " "? ("Z" | "z" | ("+" | "-") HH (":"? MM)?)
        const qsizetype zoneStart = cursor.pos();
        cursor.accept(u' ');
        if (cursor.accept(u'Z') || cursor.accept(u'z')) {
            offsetSeconds = 0;
        } else if (cursor.peek() == u'+' || cursor.peek() == u'-') {
            const bool west = cursor.peek() == u'-';
            cursor.skip(1);
            const auto zoneHours = cursor.twoDigits();
            if (!zoneHours || *zoneHours > 23) {
                return std::nullopt;
            }
            int zoneMinutes = 0;
            if (const auto zm = cursor.optionalColonTwoDigits()) {
                zoneMinutes = *zm;
            }
            if (zoneMinutes > 59) {
                return std::nullopt;
            }
            const qint64 offset = qint64(*zoneHours) * 3600 + zoneMinutes * 60;
            offsetSeconds = west ? -offset : offset;
        } else if (cursor.pos() != zoneStart) {
            return std::nullopt; // a space with no zone after it
        }
        if (!cursor.atEnd()) {
            return std::nullopt;
        }
    }
    if (hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }

    const qint64 days = civil::daysFromCivil(date->year, date->month, date->day);
    const qint64 wallSeconds = days * 86'400 + hour * 3600 + minute * 60 + second;
    qint64 utcSeconds = 0;
    if (offsetSeconds) {
        utcSeconds = wallSeconds - *offsetSeconds;
    } else {
        // Far outside the range the C library's conversion would be pointless.
        if (wallSeconds > civil::kMaxAbsMicros / civil::kMicrosPerSecond + 86'400
            || wallSeconds < -civil::kMaxAbsMicros / civil::kMicrosPerSecond - 86'400) {
            return std::nullopt;
        }
        const auto local = civil::localWallToUtcSeconds(wallSeconds);
        if (!local) {
            return std::nullopt;
        }
        utcSeconds = *local;
    }
    // Years up to 999 999 stay far inside int64 seconds; check before scaling.
    const qint64 limitSeconds = civil::kMaxAbsMicros / civil::kMicrosPerSecond;
    if (utcSeconds > limitSeconds || utcSeconds < -limitSeconds) {
        return std::nullopt;
    }
    const qint64 micros = utcSeconds * civil::kMicrosPerSecond + fraction;
    if (micros > civil::kMaxAbsMicros || micros < -civil::kMaxAbsMicros) {
        return std::nullopt;
    }
    return Instant::fromMicros(micros);
}

} // namespace vesk
