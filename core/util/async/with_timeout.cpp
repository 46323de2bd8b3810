#include "core/util/async/with_timeout.h"

namespace vesk::detail {

std::function<void()> timeoutFailure(std::weak_ptr<CompletionBase> race, qint64 micros, QString message)
{
    return [race = std::move(race), micros, message = std::move(message)] {
        if (auto pending = race.lock()) {
            pending->fail(std::make_exception_ptr(TimeoutError(message, micros)));
        }
    };
}

} // namespace vesk::detail
