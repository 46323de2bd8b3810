// Our reader against nlohmann-json. Where nlohmann accepts, we read the same
// structure, or refuse only past our depth cap or for a leading BOM (which
// nlohmann skips). Where nlohmann refuses, we accept only for the two reasons
// we differ on purpose: an escaped lone surrogate (then both compare again
// with every surrogate escape replaced) and a number beyond the double range,
// read as an infinity. nlohmann stops at a NUL byte, so text holding one is
// checked by us alone. Whatever we read writes back to text that reads to the
// same value.
#include "core/json/json_parser.h"
#include "core/json/json_writer.h"

#include "core/util/errors.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <limits>
#include <utility>
#include <vector>

namespace {

using vesk::JsonArray;
using vesk::JsonObject;
using vesk::JsonValue;

[[noreturn]] void mismatch(const char* what)
{
    std::fprintf(stderr, "json fuzz: %s\n", what);
    std::abort();
}

void check(bool condition, const char* what)
{
    if (!condition) {
        mismatch(what);
    }
}

// Iterative, since nlohmann has no depth cap and the input may nest deeply.
std::size_t depthOf(const nlohmann::json& root)
{
    std::size_t deepest = 0;
    std::vector<std::pair<const nlohmann::json*, std::size_t>> stack{{&root, 0}};
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        if (node->is_array() || node->is_object()) {
            deepest = std::max(deepest, depth + 1);
            for (const auto& child : *node) {
                stack.emplace_back(&child, depth + 1);
            }
        }
    }
    return deepest;
}

// Called only within our depth cap.
JsonValue fromNlohmann(const nlohmann::json& j)
{
    switch (j.type()) {
    case nlohmann::json::value_t::null:
        return JsonValue();
    case nlohmann::json::value_t::boolean:
        return JsonValue(j.get<bool>());
    case nlohmann::json::value_t::number_integer:
        return JsonValue(static_cast<qint64>(j.get<std::int64_t>()));
    case nlohmann::json::value_t::number_unsigned: {
        const std::uint64_t u = j.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) {
            return JsonValue(static_cast<qint64>(u));
        }
        return JsonValue(static_cast<double>(u));
    }
    case nlohmann::json::value_t::number_float:
        return JsonValue(j.get<double>());
    case nlohmann::json::value_t::string:
        return JsonValue(QString::fromStdString(j.get_ref<const std::string&>()));
    case nlohmann::json::value_t::array: {
        std::vector<JsonValue> items;
        for (const auto& child : j) {
            items.push_back(fromNlohmann(child));
        }
        return JsonValue(JsonArray(std::move(items)));
    }
    case nlohmann::json::value_t::object: {
        JsonObject object;
        for (auto it = j.begin(); it != j.end(); ++it) {
            object.insert(QString::fromStdString(it.key()), fromNlohmann(it.value()));
        }
        return JsonValue(std::move(object));
    }
    default:
        mismatch("unexpected nlohmann value type");
    }
}

bool anyOf(const JsonValue& v, bool (*stringTest)(const QString&), bool (*doubleTest)(double))
{
    switch (v.type()) {
    case JsonValue::Type::String:
        return stringTest(v.toString());
    case JsonValue::Type::Double:
        return doubleTest(v.toDouble());
    case JsonValue::Type::Array:
        for (const JsonValue& item : v.toArray()) {
            if (anyOf(item, stringTest, doubleTest)) {
                return true;
            }
        }
        return false;
    case JsonValue::Type::Object:
        for (const JsonObject::Entry& entry : v.toObject()) {
            if (stringTest(entry.key) || anyOf(entry.value, stringTest, doubleTest)) {
                return true;
            }
        }
        return false;
    default:
        return false;
    }
}

bool never(const QString&)
{
    return false;
}

bool nonFinite(double d)
{
    return !std::isfinite(d);
}

// Every escape of a surrogate unit replaced by an escaped "A" of the same
// length, so nlohmann reads what lies beyond it. Both readers see the same
// bytes, so their results stay comparable.
std::string withoutSurrogateEscapes(const std::string& text)
{
    std::string out = text;
    auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    for (std::size_t i = 0; i + 6 <= out.size(); ++i) {
        if (out[i] == '\\' && out[i + 1] == 'u' && (out[i + 2] == 'd' || out[i + 2] == 'D')
            && std::strchr("89abcdefABCDEF", out[i + 3]) != nullptr && out[i + 3] != '\0' && hex(out[i + 4])
            && hex(out[i + 5])) {
            out.replace(i + 2, 4, "0041");
        }
    }
    return out;
}

// Compares our result for `text` with nlohmann's.
void compareWithNlohmann(const std::string& text, const std::optional<JsonValue>& ours, bool retryWithoutSurrogates)
{
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    nlohmann::json theirs;
    std::string refusal;
    try {
        theirs = nlohmann::json::parse(data, data + text.size());
    } catch (const nlohmann::json::exception& error) {
        refusal = error.what();
    }
    if (refusal.empty()) {
        const bool bom = text.size() >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF;
        const std::size_t depth = depthOf(theirs);
        if (!ours) {
            check(bom || depth > 512, "refused text that nlohmann reads");
        } else {
            check(depth <= 512, "read text deeper than the cap");
            check(fromNlohmann(theirs) == *ours, "different structure from nlohmann");
        }
        return;
    }
    if (!ours) {
        return;
    }
    if (refusal.find("number overflow") != std::string::npos) {
        return; // we read it as an infinity
    }
    if (retryWithoutSurrogates && refusal.find("surrogate U+") != std::string::npos) {
        const std::string plain = withoutSurrogateEscapes(text);
        const std::optional<JsonValue> oursPlain = vesk::tryParseJson(QByteArrayView(plain.data(), static_cast<qsizetype>(plain.size())));
        check(oursPlain.has_value(), "refused after replacing surrogate escapes");
        compareWithNlohmann(plain, oursPlain, false);
        return;
    }
    std::fprintf(stderr, "nlohmann: %s\n", refusal.c_str());
    mismatch("accepted text that nlohmann refuses");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<JsonValue> ours = vesk::tryParseJson(bytes);
    const std::optional<JsonValue> lenient = vesk::tryParseJson(bytes, {.text = vesk::JsonTextMode::Lenient});
    if (ours) {
        check(lenient && *lenient == *ours, "lenient mode differs on well-formed text");
    }

    // nlohmann's lexer takes a NUL byte for the end of input; JSON has no
    // place for a raw NUL, so such text must be refused.
    if (std::memchr(data, 0, size) != nullptr) {
        check(!ours, "accepted a raw NUL byte");
        return 0;
    }
    compareWithNlohmann(std::string(reinterpret_cast<const char*>(data), size), ours, true);

    if (ours) {
        if (anyOf(*ours, never, nonFinite)) {
            try {
                (void)vesk::writeJson(*ours);
                mismatch("wrote a non-finite number");
            } catch (const vesk::ArgumentError&) {
            }
        } else {
            const QByteArray written = vesk::writeJson(*ours);
            const std::optional<JsonValue> back = vesk::tryParseJson(written);
            check(back && *back == *ours, "written text does not read back");
            check(vesk::writeJson(*back) == written, "writing is not stable");
        }
    }
    return 0;
}
