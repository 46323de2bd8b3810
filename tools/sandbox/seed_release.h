#pragma once

#include "core/json/json_value.h"

namespace vesk::sandbox {

struct SandboxContext;

// The release the sandbox publishes: the build it is made with, ready, so the
// client sees no update to install. The installer file it names is served by
// the web host.
[[nodiscard]] JsonObject releasePolicy(const SandboxContext& context);
[[nodiscard]] QString installerPath(const SandboxContext& context);
[[nodiscard]] QByteArray installerBytes();

} // namespace vesk::sandbox
