#pragma once

#include "core/util/errors.h"
#include "tests/support/wait_until.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace vesk::test {

// Starts a task now and keeps its outcome, so a test can act while it runs.
template<typename T>
class TaskProbe {
public:
    explicit TaskProbe(QCoro::Task<T> task) : m_state(std::make_shared<State>()) { drive(std::move(task), m_state); }

    [[nodiscard]] bool done() const { return m_state->done; }
    [[nodiscard]] bool failed() const { return m_state->error != nullptr; }
    // Runs the event loop until the task ended (at most 20 s).
    bool wait() const
    {
        return waitUntil([state = m_state] { return state->done; }, std::chrono::seconds(20));
    }
    [[nodiscard]] const auto& value() const { return *m_state->value; }
    [[nodiscard]] std::exception_ptr error() const { return m_state->error; }
    // "TolvaneApiException(503): ..." and the like; "" without a failure.
    [[nodiscard]] QString errorText() const
    {
        if (!m_state->error) {
            return {};
        }
        try {
            std::rethrow_exception(m_state->error);
        } catch (const VeskError& error) {
            return error.toString();
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        } catch (...) {
            return QStringLiteral("unknown");
        }
    }

private:
    struct State {
        bool done = false;
        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
        std::exception_ptr error;
    };

    static QCoro::Task<void> drive(QCoro::Task<T> task, std::shared_ptr<State> state)
    {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                state->value.emplace(true);
            } else {
                state->value.emplace(co_await std::move(task));
            }
        } catch (...) {
            state->error = std::current_exception();
        }
        state->done = true;
    }

    std::shared_ptr<State> m_state;
};

} // namespace vesk::test
