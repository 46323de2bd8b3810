#pragma once

#include "core/util/async/blocking_wait.h"
#include "core/util/async/timer_source.h"
#include "core/util/errors.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>

#include <ostream>

// Readable failure messages for Qt strings.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace vesk::test {

// Coroutines with by-value parameters only; the timer source outlives them.

template<typename T>
QCoro::Task<T> valueAfter(TimerSource* timers, qint64 micros, T value)
{
    co_await timers->sleep(micros);
    co_return value;
}

inline QCoro::Task<void> doneAfter(TimerSource* timers, qint64 micros)
{
    co_await timers->sleep(micros);
}

template<typename T = int>
QCoro::Task<T> failAfter(TimerSource* timers, qint64 micros, QString message)
{
    co_await timers->sleep(micros);
    throw StateError(message);
}

inline QCoro::Task<void> voidFailAfter(TimerSource* timers, qint64 micros, QString message)
{
    co_await timers->sleep(micros);
    throw StateError(message);
}

// Appends "start <name>" and, after the delay, "end <name>" to `log`.
inline QCoro::Task<QString> loggedJob(TimerSource* timers, QStringList* log, QString name, qint64 micros)
{
    log->append(QStringLiteral("start ") + name);
    co_await timers->sleep(micros);
    log->append(QStringLiteral("end ") + name);
    co_return name;
}

// The message of the VeskError that `task` ends with, or "" when none.
template<typename T>
QString errorMessageOf(QCoro::Task<T>& task)
{
    try {
        blockingWait(std::move(task));
    } catch (const VeskError& error) {
        return error.message();
    }
    return {};
}

} // namespace vesk::test
