#pragma once

#include <QDate>
#include <QString>

namespace vesk::auth_rules {

// The rules the sign-in forms check before anything is sent. Patterns match
// the whole text (a trailing line feed is no match) and `\d` is ASCII only.

// The address as the flow sends and compares it.
[[nodiscard]] QString normalizedEmail(const QString& typed);
// "^[^@\s]+@[^@\s]+\.[^@\s]+$" on the trimmed text.
[[nodiscard]] bool isEmailAddress(const QString& typed);
// Exactly six ASCII digits once trimmed.
[[nodiscard]] bool isSixDigitCode(const QString& typed);

// What a code field keeps of an edit: its ASCII digits, at most six.
[[nodiscard]] QString codeFieldText(const QString& edited);
inline constexpr int kUsernameMaxLength = 32;
// What the username field keeps of an edit: Latin letters, digits, "_" and
// ".", at most 32.
[[nodiscard]] QString usernameFieldText(const QString& edited);

// The same month and day `years` earlier; 29 February becomes 28 February
// in a year without it, so the day never moves past the anniversary.
[[nodiscard]] QDate sameDayYearsBefore(const QDate& day, int years);

struct BirthDateRange {
    QDate first;
    QDate last;
    QDate initial;
};
inline constexpr int kMinimumAge = 13;
// 1 January 1900 to 13 years before today; opens at `chosen`, or 18 years
// before today.
[[nodiscard]] BirthDateRange birthDateRange(const QDate& today, const QDate& chosen);

// DD.MM.YYYY.
[[nodiscard]] QString dateText(const QDate& date);

} // namespace vesk::auth_rules
