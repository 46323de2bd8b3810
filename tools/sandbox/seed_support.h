#pragma once

#include "core/json/json_value.h"

namespace vesk::sandbox {

struct SandboxHosts;

// The support tickets every account finds on its first visit: one awaiting
// the user's answer (with an unread reply and an attachment), one resolved
// and one closed, in Russian, dated before `now`.
[[nodiscard]] JsonArray seedSupportTickets(const SandboxHosts& hosts, const QString& accountId, qint64 now);

} // namespace vesk::sandbox
