#pragma once

#include <QDate>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace vesk {

// The birth-date picker's month page: which month is shown, which days may
// be chosen and the chosen day, always inside [firstDate, lastDate]. Years
// are picked directly, so a date decades back takes two choices, not
// hundreds of month steps.
class BirthDatePickerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QDate firstDate READ firstDate WRITE setFirstDate NOTIFY changed)
    Q_PROPERTY(QDate lastDate READ lastDate WRITE setLastDate NOTIFY changed)
    Q_PROPERTY(QDate selectedDate READ selectedDate WRITE setSelectedDate NOTIFY changed)
    Q_PROPERTY(int month READ month NOTIFY changed)
    Q_PROPERTY(int year READ year NOTIFY changed)
    Q_PROPERTY(QString monthTitle READ monthTitle NOTIFY changed)
    Q_PROPERTY(QString selectedText READ selectedText NOTIFY changed)
    Q_PROPERTY(bool canShowPreviousMonth READ canShowPreviousMonth NOTIFY changed)
    Q_PROPERTY(bool canShowNextMonth READ canShowNextMonth NOTIFY changed)
    Q_PROPERTY(QVariantList years READ years NOTIFY changed)

public:
    explicit BirthDatePickerState(QObject* parent = nullptr);

    [[nodiscard]] QDate firstDate() const { return m_first; }
    void setFirstDate(const QDate& date);
    [[nodiscard]] QDate lastDate() const { return m_last; }
    void setLastDate(const QDate& date);
    [[nodiscard]] QDate selectedDate() const { return m_selected; }
    void setSelectedDate(const QDate& date);
    // 0-based, as QML's calendar counts months.
    [[nodiscard]] int month() const { return m_month; }
    [[nodiscard]] int year() const { return m_year; }
    [[nodiscard]] QString monthTitle() const;
    [[nodiscard]] QString selectedText() const;
    [[nodiscard]] bool canShowPreviousMonth() const;
    [[nodiscard]] bool canShowNextMonth() const;
    // The selectable years, latest first.
    [[nodiscard]] QVariantList years() const;

    Q_INVOKABLE bool isSelectable(const QDate& date) const;
    Q_INVOKABLE void choose(const QDate& date);
    Q_INVOKABLE void showPreviousMonth();
    Q_INVOKABLE void showNextMonth();
    // Keeps the month (clamped into the range) and the day where it exists.
    Q_INVOKABLE void showYear(int year);

Q_SIGNALS:
    void changed();

private:
    void show(int year, int month);
    void normalize();

    QDate m_first{1900, 1, 1};
    QDate m_last = QDate::currentDate();
    QDate m_selected;
    int m_year = QDate::currentDate().year();
    int m_month = QDate::currentDate().month() - 1;
};

} // namespace vesk
