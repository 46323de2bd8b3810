#pragma once

#include <QtGlobal>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vesk::detail {

// A result slot that several coroutines can wait on. The first outcome wins;
// waiters are resumed inside the call that sets it, in the order they came.
// Event-loop thread only.
class CompletionBase {
public:
    CompletionBase() = default;
    CompletionBase(const CompletionBase&) = delete;
    CompletionBase& operator=(const CompletionBase&) = delete;

    [[nodiscard]] bool isDone() const noexcept { return m_done; }
    void addWaiter(std::coroutine_handle<> waiter);
    bool fail(std::exception_ptr error);

protected:
    ~CompletionBase();
    // Marks the slot done and resumes the waiters; touches no member after
    // the first resumption, since a waiter may drop the last reference.
    void finish();
    void rethrowIfFailed() const;

private:
    std::vector<std::coroutine_handle<>> m_waiters;
    std::exception_ptr m_error;
    bool m_done = false;
};

template<typename T>
class Completion final : public CompletionBase {
public:
    template<typename U>
    bool succeed(U&& value)
    {
        if (isDone()) {
            return false;
        }
        m_value.emplace(std::forward<U>(value));
        finish();
        return true;
    }

    // Each waiter gets its own copy, so the value stays for later ones.
    [[nodiscard]] T result() const
    {
        rethrowIfFailed();
        return *m_value;
    }

    // For a single consumer that wants the value itself.
    [[nodiscard]] T take()
    {
        rethrowIfFailed();
        return std::move(*m_value);
    }

private:
    std::optional<T> m_value;
};

template<>
class Completion<void> final : public CompletionBase {
public:
    bool succeed();
    void result() const { rethrowIfFailed(); }
};

template<typename T>
class CompletionAwaiter {
public:
    explicit CompletionAwaiter(std::shared_ptr<Completion<T>> completion) : m_completion(std::move(completion)) {}

    [[nodiscard]] bool await_ready() const noexcept { return m_completion->isDone(); }
    void await_suspend(std::coroutine_handle<> waiter) { m_completion->addWaiter(waiter); }
    T await_resume() const { return m_completion->result(); }

private:
    std::shared_ptr<Completion<T>> m_completion;
};

} // namespace vesk::detail
