#pragma once

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <memory>
#include <optional>

namespace vesk {

// Runs `work` on the global thread pool and awaits it; its value or its
// exception comes back on the event loop (QFuture alone would turn our
// errors into QUnhandledException).
template <typename T, typename Work>
QCoro::Task<T> onCryptoWorker(Work work)
{
    struct Outcome {
        std::optional<T> value;
        std::exception_ptr error;
    };
    auto job = [work = std::move(work)]() mutable {
        auto outcome = std::make_shared<Outcome>();
        try {
            outcome->value.emplace(work());
        } catch (...) {
            outcome->error = std::current_exception();
        }
        return outcome;
    };
    QFuture<std::shared_ptr<Outcome>> future = QtConcurrent::run(std::move(job));
    std::shared_ptr<Outcome> outcome = co_await future;
    if (outcome->error) {
        std::rethrow_exception(outcome->error);
    }
    co_return std::move(*outcome->value);
}

} // namespace vesk
