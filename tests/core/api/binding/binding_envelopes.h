#pragma once

#include "core/json/json_value.h"

#include <QString>

namespace vesk::test {

// The wall time every binding test runs at (seconds since the epoch).
inline constexpr qint64 kBindingNowSeconds = 1'750'000'000;

// The installation the envelopes name by default.
inline constexpr qint64 kBindingBuild = 105;
[[nodiscard]] QString bindingChannel();
[[nodiscard]] QString bindingAppVersion();

// A binding route entry on `host` with the release prefix of `releaseId`.
[[nodiscard]] JsonObject bindingRoute(const QString& id, qint64 priority, const QString& host,
                                      const QString& releaseId = QStringLiteral("rel-1"));

// A valid payload: this installation, revision 7, issued a minute ago for
// an hour, one route on api.vesk.test.
[[nodiscard]] JsonObject bindingPayload(const QString& releaseId = QStringLiteral("rel-1"), qint64 revision = 7);

// The payload signed with the pinned test key.
[[nodiscard]] JsonObject signedBinding(const JsonObject& payload);

} // namespace vesk::test
