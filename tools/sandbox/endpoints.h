#pragma once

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
void addSupportEndpoints(ApiRouter& router, SandboxContext& context);

} // namespace vesk::sandbox
