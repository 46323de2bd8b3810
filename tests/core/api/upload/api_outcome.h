#pragma once

#include "core/util/errors.h"
#include "tests/support/wait_until.h"

#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <variant>

namespace vesk::test {

// The outcome of a task started now, so a test can act while it runs.
template<typename T>
struct Pending {
    using Outcome = std::variant<std::monostate, T, std::exception_ptr>;
    std::shared_ptr<Outcome> outcome = std::make_shared<Outcome>();

    [[nodiscard]] bool done() const { return !std::holds_alternative<std::monostate>(*outcome); }
    [[nodiscard]] bool succeeded() const { return std::holds_alternative<T>(*outcome); }
    [[nodiscard]] const T& value() const { return std::get<T>(*outcome); }
    [[nodiscard]] std::exception_ptr error() const
    {
        return std::holds_alternative<std::exception_ptr>(*outcome) ? std::get<std::exception_ptr>(*outcome)
                                                                    : nullptr;
    }
};

template<typename T>
QCoro::Task<void> keepOutcome(QCoro::Task<T> task, std::shared_ptr<typename Pending<T>::Outcome> outcome)
{
    try {
        *outcome = co_await std::move(task);
    } catch (...) {
        *outcome = std::current_exception();
    }
}

template<typename T>
Pending<T> startTask(QCoro::Task<T> task)
{
    Pending<T> pending;
    [[maybe_unused]] QCoro::Task<void> running = keepOutcome<T>(std::move(task), pending.outcome);
    return pending;
}

// Runs the event loop until the condition holds or the time is up. Unlike
// QTest::qWaitFor it never sleeps between turns, so streaming at full speed
// is what a test measures.
inline bool spinUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    if (condition()) {
        return true;
    }
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (condition()) {
            loop.quit();
        }
    });
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    check.start(1);
    loop.exec();
    return condition();
}

// Runs the event loop until the task ended.
template<typename T>
const Pending<T>& finishTask(const Pending<T>& pending, std::chrono::milliseconds timeout = std::chrono::seconds(60))
{
    EXPECT_TRUE(spinUntil([&pending] { return pending.done(); }, timeout)) << "the task did not end";
    return pending;
}

// The text form of a failure, "no failure" for a success.
inline QString failureText(const std::exception_ptr& error)
{
    if (!error) {
        return QStringLiteral("no failure");
    }
    try {
        std::rethrow_exception(error);
    } catch (const VeskError& failure) {
        return failure.toString();
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return QStringLiteral("foreign error");
    }
}

template<typename T>
QString failureOf(QCoro::Task<T> task)
{
    return failureText(finishTask(startTask(std::move(task))).error());
}

} // namespace vesk::test
