#pragma once

#include "core/json/json_value.h"

#include <QString>
#include <QStringView>

namespace vesk {

namespace config {
struct BuildSettings;
}

// The asset URL of a donation event when it lies at the service's one
// donation-asset path (…/live/streams/<id>/donation-events/assets/<id>, an
// optional leading "/api") on its own origin or over https on its web or
// API domain or their subdomains; "" for anything else.
[[nodiscard]] QString streamDonationAssetUrl(const JsonValue& value);
[[nodiscard]] QString streamDonationAssetUrl(const JsonValue& value, const config::BuildSettings& settings);

// 1 to 128 ASCII letters, digits, ".", "_", ":" and "-", and not "." or
// "..", which a server would resolve as a path step.
[[nodiscard]] bool safeOpaqueIdentifier(QStringView text);

} // namespace vesk
