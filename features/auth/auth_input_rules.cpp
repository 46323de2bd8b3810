#include "features/auth/auth_input_rules.h"

#include <QRegularExpression>

#include <algorithm>

namespace vesk::auth_rules {

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isUsernameCharacter(QChar c)
{
    return isAsciiDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u'.';
}

} // namespace

QString normalizedEmail(const QString& typed)
{
    return typed.trimmed().toLower();
}

bool isEmailAddress(const QString& typed)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral(R"([^@\s]+@[^@\s]+\.[^@\s]+)")));
    return pattern.match(typed.trimmed()).hasMatch();
}

bool isSixDigitCode(const QString& typed)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral(R"(\d{6})")));
    return pattern.match(typed.trimmed()).hasMatch();
}

QString codeFieldText(const QString& edited)
{
    QString kept;
    for (QChar c : edited) {
        if (isAsciiDigit(c) && kept.size() < 6) {
            kept.append(c);
        }
    }
    return kept;
}

QString usernameFieldText(const QString& edited)
{
    QString kept;
    for (QChar c : edited) {
        if (isUsernameCharacter(c) && kept.size() < kUsernameMaxLength) {
            kept.append(c);
        }
    }
    return kept;
}

QDate sameDayYearsBefore(const QDate& day, int years)
{
    const int year = day.year() - years;
    const int dayOfMonth = std::min(day.day(), QDate(year, day.month(), 1).daysInMonth());
    return QDate(year, day.month(), dayOfMonth);
}

BirthDateRange birthDateRange(const QDate& today, const QDate& chosen)
{
    BirthDateRange range{.first = QDate(1900, 1, 1), .last = sameDayYearsBefore(today, kMinimumAge), .initial = {}};
    range.initial = chosen.isValid() ? chosen : sameDayYearsBefore(today, 18);
    range.initial = std::clamp(range.initial, range.first, range.last);
    return range;
}

QString dateText(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

} // namespace vesk::auth_rules
