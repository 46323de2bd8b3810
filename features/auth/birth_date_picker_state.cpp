#include "features/auth/birth_date_picker_state.h"

#include "features/auth/auth_input_rules.h"

#include <algorithm>

namespace vesk {

namespace {

const char16_t* const kMonths[] = {u"Январь", u"Февраль", u"Март",     u"Апрель",  u"Май",    u"Июнь",
                                   u"Июль",   u"Август",  u"Сентябрь", u"Октябрь", u"Ноябрь", u"Декабрь"};

int monthIndex(int year, int month)
{
    return year * 12 + month;
}

} // namespace

BirthDatePickerState::BirthDatePickerState(QObject* parent) : QObject(parent) {}

void BirthDatePickerState::setFirstDate(const QDate& date)
{
    if (date.isValid()) {
        m_first = date;
        normalize();
    }
}

void BirthDatePickerState::setLastDate(const QDate& date)
{
    if (date.isValid()) {
        m_last = date;
        normalize();
    }
}

void BirthDatePickerState::setSelectedDate(const QDate& date)
{
    if (!date.isValid()) {
        return;
    }
    m_selected = std::clamp(date, m_first, m_last);
    m_year = m_selected.year();
    m_month = m_selected.month() - 1;
    Q_EMIT changed();
}

void BirthDatePickerState::normalize()
{
    if (m_last < m_first) {
        m_last = m_first;
    }
    if (m_selected.isValid()) {
        m_selected = std::clamp(m_selected, m_first, m_last);
    }
    show(m_year, m_month);
}

void BirthDatePickerState::show(int year, int month)
{
    const int wanted = std::clamp(monthIndex(year, month), monthIndex(m_first.year(), m_first.month() - 1),
                                  monthIndex(m_last.year(), m_last.month() - 1));
    m_year = wanted / 12;
    m_month = wanted % 12;
    Q_EMIT changed();
}

QString BirthDatePickerState::monthTitle() const
{
    return QString::fromUtf16(kMonths[m_month]) + u' ' + QString::number(m_year);
}

QString BirthDatePickerState::selectedText() const
{
    return m_selected.isValid() ? auth_rules::dateText(m_selected) : QStringLiteral("Дата рождения");
}

bool BirthDatePickerState::canShowPreviousMonth() const
{
    return monthIndex(m_year, m_month) > monthIndex(m_first.year(), m_first.month() - 1);
}

bool BirthDatePickerState::canShowNextMonth() const
{
    return monthIndex(m_year, m_month) < monthIndex(m_last.year(), m_last.month() - 1);
}

QVariantList BirthDatePickerState::years() const
{
    QVariantList list;
    for (int year = m_last.year(); year >= m_first.year(); --year) {
        list.append(year);
    }
    return list;
}

bool BirthDatePickerState::isSelectable(const QDate& date) const
{
    return date.isValid() && date >= m_first && date <= m_last;
}

void BirthDatePickerState::choose(const QDate& date)
{
    if (isSelectable(date)) {
        m_selected = date;
        Q_EMIT changed();
    }
}

void BirthDatePickerState::showPreviousMonth()
{
    show(m_year, m_month - 1);
}

void BirthDatePickerState::showNextMonth()
{
    show(m_year, m_month + 1);
}

void BirthDatePickerState::showYear(int year)
{
    show(year, m_month);
    if (m_selected.isValid()) {
        const QDate moved(m_year, m_month + 1, std::min(m_selected.day(), QDate(m_year, m_month + 1, 1).daysInMonth()));
        m_selected = std::clamp(moved, m_first, m_last);
        Q_EMIT changed();
    }
}

} // namespace vesk
