#pragma once

#include "core/json/json_value.h"
#include "core/models/chat_thread.h"

#include <QString>

namespace vesk {

// A server thread as far as the content part needs it: the id ("group-"
// and the server id for a group), the kind, the vesk id and the title.
[[nodiscard]] ChatThread chatFromJson(const JsonObject& thread);
// The server id of a group thread: the id without a leading "group-".
[[nodiscard]] QString groupChatServerId(const QString& threadId);

} // namespace vesk
