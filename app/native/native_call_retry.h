#pragma once

#include "core/state/chat_call_fetch_result.h"

#include <QtGlobal>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace vesk {

class Clock;
class TimerSource;

// 500 ms doubling per attempt (attempt clamped to 0..4), at least retryAfter,
// clamped to 250..30000 ms, plus 0..249 ms of jitter from the clock's
// microseconds. In microseconds.
[[nodiscard]] qint64 nativeCallTransientRetryDelay(int attempt, const Clock& clock,
                                                   std::optional<qint64> retryAfterMicros = std::nullopt);

// Fetches until a result is not transient, the attempts (clamped to 1..16)
// are spent, or shouldContinue answers false before a fetch.
[[nodiscard]] QCoro::Task<ChatCallFetchResult>
resolveNativeCallStateWithBackoff(std::function<QCoro::Task<ChatCallFetchResult>()> fetch, int maximumAttempts,
                                  std::function<bool()> shouldContinue, const Clock& clock, TimerSource& timers);

} // namespace vesk
