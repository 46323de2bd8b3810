// Public config with the release policy.
#include "tools/sandbox/api_router.h"
#include "tools/sandbox/endpoints.h"
#include "tools/sandbox/sandbox_context.h"
#include "tools/sandbox/seed_release.h"

namespace vesk::sandbox {

void addConfigEndpoints(ApiRouter& router, SandboxContext& context)
{
    router.add("GET", QStringLiteral("/public/config/"), Access::Public, [&context](ApiCall&) {
        return jsonResponse(200, JsonObject{{QStringLiteral("app_release"), releasePolicy(context)}});
    });
}

} // namespace vesk::sandbox
