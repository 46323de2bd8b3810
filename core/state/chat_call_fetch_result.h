#pragma once

#include "core/json/json_value.h"

#include <optional>

namespace vesk {

enum class ChatCallFetchDisposition { Success, TransientFailure, TerminalFailure };

// One read of a direct call's state: how it went, the call session on
// success ({"call": {...}, "signals", "last_signal_id"}) and the delay the
// service advised before the next try.
struct ChatCallFetchResult {
    ChatCallFetchDisposition disposition = ChatCallFetchDisposition::TransientFailure;
    std::optional<JsonObject> session;
    std::optional<qint64> retryAfterMicros;
};

} // namespace vesk
