#pragma once

#include "app/release_diagnostic_code.h"
#include "core/util/instant.h"

#include <QList>
#include <QString>

namespace vesk {

struct ReleaseDiagnosticCount {
    ReleaseDiagnosticCode code;
    int count;
};

// The stored log ("vesk_release_diagnostics_v1"): a JSON array, oldest
// first, of {code, minute, count}. Answers `stored` with its valid entries
// rewritten (minute in UTC, count within 1..100000), the snapshot's counts
// appended in order under the minute of `now`, and only the last 64 kept.
// A stored text over 16384 characters, not JSON or not a list counts as
// empty.
[[nodiscard]] QString mergeReleaseDiagnostics(const QString& stored, const QList<ReleaseDiagnosticCount>& snapshot,
                                              Instant now);

// "YYYY-MM-DDTHH:MM:SS.mmmZ".
[[nodiscard]] QString releaseDiagnosticsMinuteText(Instant instant);

} // namespace vesk
