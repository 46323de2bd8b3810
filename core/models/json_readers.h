#pragma once

#include "core/json/json_value.h"
#include "core/util/instant.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <initializer_list>
#include <optional>
#include <vector>

// The models' tolerant JSON readers: the one machinery every record reader
// of core/models uses. None of them throws; each turns any JSON value, or its
// absence, into a value of the wanted type or into the caller's fallback.
//
// How a record reads a field (key chain, reader, fallback):
//
//   f.title  = str(first(j, {u"title", u"caption", u"description"}));
//   f.likes  = readInt(first(j, {u"likes_count", u"likes"}), 0);
//   f.remix  = readBool(first({{viewer, u"can_remix"}, {reuse, u"allow_remix"},
//                             {j, u"allow_remix"}}), true);
//   f.liked  = anyExactlyTrue({{j, u"liked"}, {viewer, u"is_liked"}});
//   f.cover  = firstNonEmpty({mediaUrl(a), mediaUrl(b)});
//
// Absent means missing or null, alike everywhere. `first` takes the first key
// whose value is not absent (an empty text or a zero still stops the search),
// then the reader coerces it; "the first non-empty of" coerces each value and
// keeps the first non-empty result (firstNonEmpty).
//
// The names int, bool and double of the service's rules are spelled readInt,
// readBool and readDouble. Other record groups (community, challenges) have
// their own readers; these are the models' group. Inside a record's member
// functions a getter such as id() or mediaUrl() hides the reader of the same
// name: call those readers qualified (models::id, models::mediaUrl).
//
// The shape of a record (see post_item.h):
//   - a public `Fields` struct in the record's declared field order with a
//     defaulted ==, an explicit constructor from it, [[nodiscard]] getters;
//   - `static X fromJson(const JsonObject&)` (or JsonValue where the record
//     accepts anything), never throwing;
//   - where there is a copy-with, a `Patch` of std::optional fields, each
//     with a `{}` initialiser (GCC 12 warns about designated initialisers
//     that leave a member without one), applied with applyPatch
//     (patch_apply.h); explicit clears are plain bool fields;
//   - large nested records that may be absent as Nested<T> (nested.h),
//     exposed as `const T*` (nullptr when absent);
//   - credentials as SecretText (secret_text.h), never printed.
namespace vesk::models {

// ---- absence, key chains and exact tests ---------------------------------

// One key looked up in one map of a record (a nested map or the record).
struct KeyIn {
    const JsonObject& map;
    QStringView key;
};

[[nodiscard]] inline bool isPresent(const JsonValue& value) noexcept
{
    return !value.isNull();
}
// The key is in the map, even with the value null.
[[nodiscard]] bool hasKey(const JsonObject& map, QStringView key) noexcept;
// The value of the first key that is not absent; the shared null otherwise.
[[nodiscard]] const JsonValue& first(const JsonObject& map, std::initializer_list<QStringView> keys) noexcept;
[[nodiscard]] const JsonValue& first(std::initializer_list<KeyIn> chain) noexcept;
// Exactly the JSON value true: a text "true" or the number 1 does not count.
[[nodiscard]] inline bool isExactlyTrue(const JsonValue& value) noexcept
{
    return value.isBool() && value.toBool();
}
[[nodiscard]] inline bool isExactlyFalse(const JsonValue& value) noexcept
{
    return value.isBool() && !value.toBool();
}
[[nodiscard]] bool anyExactlyTrue(std::initializer_list<KeyIn> chain) noexcept;
// The first text of the list that is not empty; the empty text otherwise.
[[nodiscard]] QString firstNonEmpty(std::initializer_list<QString> texts);

// ---- containers ------------------------------------------------------------

// The value when it is a string-keyed map (the same map), else an empty map.
[[nodiscard]] const JsonObject& map(const JsonValue& value) noexcept;
// The map elements of a list, in order; anything else gives no elements.
[[nodiscard]] std::vector<JsonObject> list(const JsonValue& value);
// The value under the key of the record's "stats" / "viewer" map; absent
// when that is not a map.
[[nodiscard]] const JsonValue& stat(const JsonObject& record, QStringView key) noexcept;
[[nodiscard]] const JsonValue& viewer(const JsonObject& record, QStringView key) noexcept;

// ---- texts -----------------------------------------------------------------

// A text is itself; an integer in decimal; a real in its shortest form with
// ".0" on whole numbers; true, false and null as words; a list or map "".
[[nodiscard]] QString textForm(const JsonValue& value);
// The text form, or the fallback when absent or empty. Not trimmed.
[[nodiscard]] QString str(const JsonValue& value, const QString& fallback = {});
// str, percent-decoded when it holds "%" and decodes as UTF-8; "%20" alone
// becomes a space when it does not.
[[nodiscard]] QString displayStr(const JsonValue& value, const QString& fallback = {});
// displayStr as one line: controls to spaces, whitespace runs collapsed,
// trimmed, cut to maxLength UTF-16 units and end-trimmed; the fallback when
// nothing is left.
[[nodiscard]] QString boundedDisplayStr(const JsonValue& value, const QString& fallback, qsizetype maxLength);
// A list's elements or a text's comma-separated items, each as its text form
// trimmed, empty ones dropped, order kept.
[[nodiscard]] QStringList strings(const JsonValue& value);

struct IdOptions {
    bool allowEmpty = false;
};
// The trimmed text form; when empty, "" with allowEmpty, else a synthetic id.
[[nodiscard]] QString id(const JsonValue& value, IdOptions options = {});
// Decimal microseconds since the epoch, strictly increasing within the
// process, so two records made in one microsecond never share an id (an
// id-keyed merge would drop one of them).
[[nodiscard]] QString syntheticId();

// The trimmed text with its first cased letter in upper case.
[[nodiscard]] QString capitalizeUserName(QStringView text);

// ---- scalars ---------------------------------------------------------------

// Booleans as they are; numbers true unless zero; texts 1/true/yes/on and
// 0/false/no/off (trimmed, any case); anything else the fallback.
[[nodiscard]] bool readBool(const JsonValue& value, bool fallback) noexcept;
// Integers as they are; reals rounded half away from zero (clamped to the
// 64-bit range); texts of an optional sign and decimal digits, or "0x" and
// hex digits, with whitespace around; anything else the fallback.
[[nodiscard]] qint64 readInt(const JsonValue& value, qint64 fallback = 0) noexcept;
// Numbers as reals; numeric texts parsed; anything else 0.0.
[[nodiscard]] double readDouble(const JsonValue& value) noexcept;
// round(x) half away from zero into int64, clamped; NaN gives the fallback.
[[nodiscard]] qint64 roundToInt(double value, qint64 fallback = 0) noexcept;

// a + b, held at the ends of the 64-bit range: hostile counts cannot overflow.
[[nodiscard]] qint64 saturatingAdd(qint64 a, qint64 b) noexcept;

// ---- dates -----------------------------------------------------------------

// The current time, as every date fallback uses it.
[[nodiscard]] Instant now();
// The text parsed untrimmed as ISO 8601 (a text without zone is local time);
// the current time when it is not a text or does not parse.
[[nodiscard]] Instant date(const JsonValue& value);
// As date, but absent for a non-text, a blank text or a text that does not
// parse (a leading space makes it absent: nothing is trimmed).
[[nodiscard]] std::optional<Instant> optionalDate(const JsonValue& value);

// ---- media references ------------------------------------------------------

// One media URL from an absolute URL, a path relative to the API or a nested
// map (its sixteen URL keys searched in order, nesting bounded); the
// fallback when nothing usable is found. A "/media/" path on a host other
// than the dedicated media hosts gains "/api", an "/api/media/" path on them
// loses it; hosts are written back in lower-case ACE form without the
// default port.
[[nodiscard]] QString mediaUrl(const JsonValue& value, const QString& fallback = {});
[[nodiscard]] QString normalizeMediaUrl(const JsonValue& value);
[[nodiscard]] bool isDedicatedMediaHost(QStringView host);
// The default API base without one trailing "/", with "/api" appended when
// it does not end so: relative media paths are resolved against it.
[[nodiscard]] QString apiRoot();

} // namespace vesk::models
