#pragma once

#include "core/json/json_value.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace vesk {
class RandomSource;
}

// Tolerant readers of the state for service answers and stored JSON; none of
// them throws on a value of the wrong type.
namespace vesk::state {

// The object itself (shared, not copied), else an empty object.
[[nodiscard]] JsonObject map(const JsonValue& value);
// The objects of a list in order, other elements skipped; else empty.
[[nodiscard]] QList<JsonObject> list(const JsonValue& value);
// The records' integer reader: integers as they are, reals rounded half
// away from zero, decimal or "0x" texts with white space around; else the
// fallback.
[[nodiscard]] qint64 asInt(const JsonValue& value, qint64 fallback);
// Booleans as they are, numbers true unless 0, "true"/"1"/"yes" and
// "false"/"0"/"no" (trimmed, any case); else the fallback.
[[nodiscard]] bool payloadBool(const JsonValue& value, bool fallback);
// The item list of a list answer: "results", "items", "data" (and the extra
// keys inside a "data"-like object), then the extra keys at the top; the
// first non-empty list of objects wins.
[[nodiscard]] QList<JsonObject> responseItems(const JsonObject& answer, const QStringList& keys = {});
// A random version-4 UUID in its 36-character lower-case form.
[[nodiscard]] QString randomUuidV4(RandomSource& random);

} // namespace vesk::state
