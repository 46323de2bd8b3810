#include "core/util/async/with_cancellation.h"

namespace vesk::detail {

std::function<void()> cancellationFailure(std::weak_ptr<CompletionBase> race, CancellationToken token)
{
    return [race = std::move(race), token = std::move(token)] {
        if (auto pending = race.lock()) {
            pending->fail(std::make_exception_ptr(CancelledError(token.reason())));
        }
    };
}

} // namespace vesk::detail
