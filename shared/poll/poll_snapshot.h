#pragma once

#include "core/json/json_value.h"

#include <QList>
#include <QString>

namespace vesk {

// The integer members of a poll ("total_votes", an option's "votes" and
// "id"): a number gives its integer part (held at the ends of the 64-bit
// range); a text parses as an optional sign and decimal digits, or "0x"
// and hexadecimal digits; anything else, and a text that does not parse
// or overflows, is 0.
[[nodiscard]] qint64 pollInt(const JsonValue& value) noexcept;

// The option objects of the snapshot's "options" list; entries that are
// not objects are skipped; empty when "options" is not a list.
[[nodiscard]] QList<JsonObject> pollOptions(const JsonObject& snapshot);

// Deep equality of two snapshots: the same shared object or list matches at
// once; maps match with the same key count and every key of a matched in b;
// lists pairwise; numbers by value (1 matches 1.0); other values by equality.
[[nodiscard]] bool pollSnapshotsMatch(const JsonValue& a, const JsonValue& b);
[[nodiscard]] bool pollSnapshotsMatch(const JsonObject& a, const JsonObject& b);

// The poll's identity: its "id" as text, "" when absent.
[[nodiscard]] QString pollIdText(const JsonObject& snapshot);

// "21 голос", "22 голоса", "112 голосов": the count with its word; the
// remainders are taken non-negative, also for a negative count.
[[nodiscard]] QString pollVotesText(qint64 total);

// An option's share of the votes, 0–1 (0 without votes in total).
[[nodiscard]] double pollShare(qint64 votes, qint64 total) noexcept;

} // namespace vesk
