#pragma once

#include <QString>

namespace vesk {

// A snapshot of the account an asynchronous step works for, taken before
// its first wait: the trimmed token, scheme and session identifier ("" when
// none) and the trimmed user identifier ("" before the profile is known).
// It has no equality of its own: only accountBoundaryHolds compares it.
struct AppAccountBoundary {
    QString token;
    QString authScheme;
    QString sessionId;
    QString userId;
};

// Whether `captured` still describes the account `present` describes (a
// snapshot taken now of the same state). A captured user identifier that is
// empty or "0" matches any present one, so a snapshot taken before the
// profile stays current when the profile arrives. Exact comparisons.
[[nodiscard]] bool accountBoundaryHolds(const AppAccountBoundary& present, const AppAccountBoundary& captured);

} // namespace vesk
