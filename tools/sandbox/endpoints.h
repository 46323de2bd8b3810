#pragma once

#include "core/json/json_value.h"

namespace vesk::sandbox {

class ApiRouter;
struct SandboxContext;

// One function per area of endpoints; each adds its routes to the router.
void addConfigEndpoints(ApiRouter& router, SandboxContext& context);
void addNetworkEndpoints(ApiRouter& router, SandboxContext& context);
void addEmailAuthEndpoints(ApiRouter& router, SandboxContext& context);
void addRecoveryEndpoints(ApiRouter& router, SandboxContext& context);
void addSessionEndpoints(ApiRouter& router, SandboxContext& context);
void addLegalEndpoints(ApiRouter& router, SandboxContext& context);
void addContentEndpoints(ApiRouter& router, SandboxContext& context);
void addChallengeEndpoints(ApiRouter& router, SandboxContext& context);
void addSupportEndpoints(ApiRouter& router, SandboxContext& context);

// The record of the list with that "id"; {} when there is none.
[[nodiscard]] JsonObject byId(const JsonArray& records, const QString& id);

} // namespace vesk::sandbox
