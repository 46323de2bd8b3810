#pragma once

#include "core/json/json_value.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>

namespace vesk {

// Readers of raw content payloads before they become records; they never
// fail, wrong-typed values count as absent.

// The object under "post" when it is one, else the payload.
[[nodiscard]] JsonObject unwrapPost(const JsonObject& payload);
// The first present of "short", "clip", "video" when it is an object, else
// the payload.
[[nodiscard]] JsonObject unwrapShort(const JsonObject& payload);
// "post" first, then the clip keys, else the payload.
[[nodiscard]] JsonObject contentPayload(const JsonObject& payload);
// The value's text form trimmed; "public" when absent or empty.
[[nodiscard]] QString payloadText(const JsonValue& value);
// Not locked, viewable, and no private, paid or members-only access level.
[[nodiscard]] bool isPublicContentPayload(const JsonObject& payload);
// A copy of a recommendation answer's item carrying its tracking data
// (request id, policy version, surface) in the form the records read.
[[nodiscard]] JsonObject withRecommendationEnvelope(const JsonObject& item, const JsonObject& page,
                                                    const QString& surface);
// The trimmed text form of each element of a list, empty ones dropped; any
// other value gives an empty list.
[[nodiscard]] QStringList stateStringList(const JsonValue& value);

// The objects of the first of `keys` present (not null) in the answer.
[[nodiscard]] QList<JsonObject> firstPresentList(const JsonObject& answer, std::initializer_list<QStringView> keys);

} // namespace vesk
