#pragma once

#include "core/json/json_value.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCoro/QCoroTask>

#include <optional>

namespace vesk {

// Strict refuses malformed UTF-8; Lenient reads each malformed sequence as
// U+FFFD, as error bodies are decoded. The JSON grammar is the same in both.
enum class JsonTextMode { Strict, Lenient };

struct JsonParseOptions {
    JsonTextMode text = JsonTextMode::Strict;
    // Arrays and objects nested deeper than this are refused.
    int maxDepth = 512;
};

// Bodies above this size are parsed on a worker by parseJsonAsync.
inline constexpr qsizetype kJsonWorkerThreshold = 256 * 1024;

// Reads one JSON text (any value at the top, scalars included). Integers
// beyond int64 become doubles; a duplicate key replaces the earlier value in
// place; an escaped lone surrogate is kept as its UTF-16 unit. Throws
// FormatError on malformed input.
[[nodiscard]] JsonValue parseJson(QByteArrayView utf8, const JsonParseOptions& options = {});

// As parseJson, with no value instead of an exception.
[[nodiscard]] std::optional<JsonValue> tryParseJson(QByteArrayView utf8, const JsonParseOptions& options = {});

// As parseJson; large bodies go to a worker thread so the event loop stays free.
[[nodiscard]] QCoro::Task<JsonValue> parseJsonAsync(QByteArray utf8, JsonParseOptions options = {});

} // namespace vesk
