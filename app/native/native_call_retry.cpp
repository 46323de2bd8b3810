#include "native_call_retry.h"

#include "core/util/async/timer_source.h"
#include "core/util/clock.h"

#include <algorithm>

namespace vesk {

qint64 nativeCallTransientRetryDelay(int attempt, const Clock& clock, std::optional<qint64> retryAfterMicros)
{
    const int step = std::clamp(attempt, 0, 4);
    const qint64 baseMillis = qint64(500) << step;
    const qint64 advisedMillis = retryAfterMicros ? std::max<qint64>(0, *retryAfterMicros / 1000) : 0;
    const qint64 delayMillis = std::clamp<qint64>(std::max(baseMillis, advisedMillis), 250, 30'000);
    qint64 jitterMillis = clock.now().micros() % 250;
    if (jitterMillis < 0) {
        jitterMillis += 250;
    }
    return (delayMillis + jitterMillis) * 1000;
}

QCoro::Task<ChatCallFetchResult>
resolveNativeCallStateWithBackoff(std::function<QCoro::Task<ChatCallFetchResult>()> fetch, int maximumAttempts,
                                  std::function<bool()> shouldContinue, const Clock& clock, TimerSource& timers)
{
    const int attempts = std::clamp(maximumAttempts, 1, 16);
    ChatCallFetchResult result;
    for (int i = 0;; ++i) {
        if (shouldContinue && !shouldContinue()) {
            co_return ChatCallFetchResult(result);
        }
        result = co_await fetch();
        if (result.disposition != ChatCallFetchDisposition::TransientFailure || i + 1 >= attempts) {
            co_return ChatCallFetchResult(result);
        }
        const qint64 delay = nativeCallTransientRetryDelay(i, clock, result.retryAfterMicros);
        co_await timers.sleep(delay);
    }
}

} // namespace vesk
