#include "core/util/instant.h"

#include "core/util/civil_time.h"

#include <QDateTime>

#include <algorithm>
#include <array>

namespace vesk {

namespace {

constexpr std::array<QLatin1StringView, 7> kShortDays = {
    QLatin1StringView("Mon"), QLatin1StringView("Tue"), QLatin1StringView("Wed"), QLatin1StringView("Thu"),
    QLatin1StringView("Fri"), QLatin1StringView("Sat"), QLatin1StringView("Sun")};
constexpr std::array<QLatin1StringView, 7> kLongDays = {
    QLatin1StringView("Monday"), QLatin1StringView("Tuesday"), QLatin1StringView("Wednesday"),
    QLatin1StringView("Thursday"), QLatin1StringView("Friday"), QLatin1StringView("Saturday"),
    QLatin1StringView("Sunday")};
constexpr std::array<QLatin1StringView, 12> kMonths = {
    QLatin1StringView("Jan"), QLatin1StringView("Feb"), QLatin1StringView("Mar"), QLatin1StringView("Apr"),
    QLatin1StringView("May"), QLatin1StringView("Jun"), QLatin1StringView("Jul"), QLatin1StringView("Aug"),
    QLatin1StringView("Sep"), QLatin1StringView("Oct"), QLatin1StringView("Nov"), QLatin1StringView("Dec")};

// A strict left-to-right reader of the HTTP-date grammar (case-sensitive).
class Reader {
public:
    explicit Reader(QStringView text) noexcept : m_text(text) {}

    [[nodiscard]] bool ok() const noexcept { return m_ok; }
    [[nodiscard]] bool atEnd() const noexcept { return m_pos == m_text.size(); }
    [[nodiscard]] QChar peek() const noexcept { return m_pos < m_text.size() ? m_text[m_pos] : QChar(); }

    void literal(QLatin1StringView expected) noexcept
    {
        if (m_ok && m_text.sliced(m_pos).startsWith(expected)) {
            m_pos += expected.size();
        } else {
            m_ok = false;
        }
    }
    [[nodiscard]] bool tryLiteral(QLatin1StringView expected) noexcept
    {
        if (m_ok && m_text.sliced(m_pos).startsWith(expected)) {
            m_pos += expected.size();
            return true;
        }
        return false;
    }
    [[nodiscard]] int digits(int count) noexcept
    {
        int value = 0;
        for (int i = 0; i < count; ++i) {
            const QChar c = peek();
            if (!m_ok || c.unicode() < u'0' || c.unicode() > u'9') {
                m_ok = false;
                return 0;
            }
            value = value * 10 + (c.unicode() - u'0');
            ++m_pos;
        }
        return value;
    }
    [[nodiscard]] int month() noexcept
    {
        for (int i = 0; i < int(kMonths.size()); ++i) {
            if (tryLiteral(kMonths[i])) {
                return i + 1;
            }
        }
        m_ok = false;
        return 0;
    }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
    bool m_ok = true;
};

struct Fields {
    qint64 year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

void readTimeOfDay(Reader& r, Fields& f)
{
    f.hour = r.digits(2);
    r.literal(QLatin1StringView(":"));
    f.minute = r.digits(2);
    r.literal(QLatin1StringView(":"));
    f.second = r.digits(2);
}

[[nodiscard]] qint64 toMicros(const Fields& f)
{
    const qint64 days = civil::daysFromCivil(f.year, f.month, f.day);
    return ((days * 24 + f.hour) * 60 + f.minute) * 60 * civil::kMicrosPerSecond
        + qint64(f.second) * civil::kMicrosPerSecond;
}

// The same month, day and time of day, a number of years later; 29 February
// becomes 28 February in a common year.
[[nodiscard]] qint64 yearsLater(Instant reference, int years)
{
    const qint64 days = civil::floorDiv(reference.micros(), civil::kMicrosPerDay);
    const qint64 ofDay = reference.micros() - days * civil::kMicrosPerDay;
    civil::CivilDate date = civil::civilFromDays(days);
    date.year += years;
    date.day = std::min(date.day, civil::daysInMonth(date.year, date.month));
    return civil::daysFromCivil(date.year, date.month, date.day) * civil::kMicrosPerDay + ofDay;
}

} // namespace

std::optional<Instant> Instant::parseHttpDate(QStringView text)
{
    return parseHttpDate(text, Instant::fromMillis(QDateTime::currentMSecsSinceEpoch()));
}

std::optional<Instant> Instant::parseHttpDate(QStringView text, Instant reference)
{
    Reader r(text);
    Fields f;
    bool twoDigitYear = false;

    bool matchedDay = false;
    for (const auto& name : kLongDays) {
        if (r.tryLiteral(name)) {
            // rfc850-date: Sunday, 06-Nov-94 08:49:37 GMT
            matchedDay = true;
            r.literal(QLatin1StringView(", "));
            f.day = r.digits(2);
            r.literal(QLatin1StringView("-"));
            f.month = r.month();
            r.literal(QLatin1StringView("-"));
            f.year = r.digits(2);
            twoDigitYear = true;
            r.literal(QLatin1StringView(" "));
            readTimeOfDay(r, f);
            r.literal(QLatin1StringView(" GMT"));
            break;
        }
    }
    if (!matchedDay) {
        for (const auto& name : kShortDays) {
            if (!r.tryLiteral(name)) {
                continue;
            }
            matchedDay = true;
            if (r.tryLiteral(QLatin1StringView(", "))) {
                // IMF-fixdate: Sun, 06 Nov 1994 08:49:37 GMT
                f.day = r.digits(2);
                r.literal(QLatin1StringView(" "));
                f.month = r.month();
                r.literal(QLatin1StringView(" "));
                f.year = r.digits(4);
                r.literal(QLatin1StringView(" "));
                readTimeOfDay(r, f);
                r.literal(QLatin1StringView(" GMT"));
            } else {
                // asctime-date: Sun Nov  6 08:49:37 1994
                r.literal(QLatin1StringView(" "));
                f.month = r.month();
                r.literal(QLatin1StringView(" "));
                f.day = r.tryLiteral(QLatin1StringView(" ")) ? r.digits(1) : r.digits(2);
                r.literal(QLatin1StringView(" "));
                readTimeOfDay(r, f);
                r.literal(QLatin1StringView(" "));
                f.year = r.digits(4);
            }
            break;
        }
    }
    if (!matchedDay || !r.ok() || !r.atEnd()) {
        return std::nullopt;
    }
    if (f.hour > 23 || f.minute > 59 || f.second > 60) {
        return std::nullopt;
    }
    if (twoDigitYear) {
        const qint64 referenceYear =
            civil::civilFromDays(civil::floorDiv(reference.micros(), civil::kMicrosPerDay)).year;
        f.year += civil::floorDiv(referenceYear, 100) * 100;
        const qint64 horizon = yearsLater(reference, 50);
        // Checked on 28 February where the day does not exist in a year yet
        // to be chosen; the date itself is validated afterwards.
        const auto candidateMicros = [&f](qint64 year) {
            Fields g = f;
            g.year = year;
            g.day = std::min(g.day, civil::daysInMonth(year, g.month));
            return toMicros(g);
        };
        if (f.month >= 1 && f.month <= 12) {
            if (candidateMicros(f.year) > horizon) {
                f.year -= 100;
            } else if (candidateMicros(f.year + 100) <= horizon) {
                f.year += 100;
            }
        }
    }
    if (!civil::isValidDate(f.year, f.month, f.day)) {
        return std::nullopt;
    }
    return Instant::fromMicros(toMicros(f));
}

} // namespace vesk
