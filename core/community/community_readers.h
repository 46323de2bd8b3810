#pragma once

#include "core/json/json_value.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

// The community records' own tolerant readers. They differ from the models'
// readers (core/models/json_readers.h) on purpose: reals become integers by
// truncation, every value is parsed through its text form, numbers are
// booleans only as "1" and "0", texts are always one cleaned line cut to a
// length, and a missing identifier stays empty so its record is dropped.
// None of them throws.
namespace vesk::community {

// A permission name of the vocabulary mapped to granted or not; a missing
// name is not granted.
using CommunityPermissionMap = QMap<QString, bool>;

// The 22 permission names, in the vocabulary's order.
[[nodiscard]] const QStringList& communityPermissionNames();
[[nodiscard]] bool isCommunityPermissionName(QStringView name);

// The text form (the fallback when absent) as one line: controls to
// spaces, whitespace runs collapsed, trimmed; the fallback, uncleaned, when
// nothing is left; cut to maxLength UTF-16 units and end-trimmed.
[[nodiscard]] QString communityText(const JsonValue& value, qsizetype maxLength, const QString& fallback = {});
// Numbers truncated toward zero; anything else parsed from its text form
// (sign and decimal digits, or "0x" and hex digits, whitespace around);
// the fallback when that fails or does not fit 64 bits.
[[nodiscard]] qint64 communityInt(const JsonValue& value, qint64 fallback = 0) noexcept;
// Booleans as they are; absent the fallback; anything else through its
// text form: 1/true/yes/on and 0/false/no/off, else the fallback.
[[nodiscard]] bool communityBool(const JsonValue& value, bool fallback = false);

constexpr quint32 kDefaultCommunityColor = 0xFF6044FF;
// An ARGB value in 0 … 0xFFFFFFFF, else the default colour.
[[nodiscard]] quint32 communityColor(const JsonValue& value) noexcept;

// A map as it is (JSON maps are string-keyed already); anything else empty.
[[nodiscard]] const JsonObject& communityMap(const JsonValue& value) noexcept;
// A list copied whole, any element type; anything else empty.
[[nodiscard]] JsonArray communityList(const JsonValue& value);
// Non-empty and only ASCII letters, digits, ".", "_", ":" and "-".
[[nodiscard]] bool communityWireId(QStringView text);
// The first 64 entries only; vocabulary names with communityBool, others
// skipped (but they use up places).
[[nodiscard]] CommunityPermissionMap communityPermissions(const JsonValue& value);

// The first `limit` elements of a record list, each as a map (a non-map
// as an empty one), for the record reader; callers drop the records whose
// identifier is empty.
[[nodiscard]] std::vector<JsonObject> communityRecordMaps(const JsonValue& value, qsizetype limit);

// Normalised maps in the service's shape.
// {"id","username","name","avatar_url","is_verified","is_bot"}; empty
// unless the id is a wire id.
[[nodiscard]] JsonObject communityUser(const JsonValue& value);
// {"user","role","permissions"}; empty when the user is.
[[nodiscard]] JsonObject communityParticipant(const JsonValue& value);
// The thread of a community channel, later part of its chat thread.
[[nodiscard]] JsonObject communityThreadPayload(const JsonValue& value);

} // namespace vesk::community
