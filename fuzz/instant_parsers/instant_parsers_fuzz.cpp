// The ISO-8601 and HTTP-date readers take text straight from the service:
// they must never crash, and whatever they accept must stay in range and
// survive a write and read back unchanged.
#include "core/util/instant.h"

#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

constexpr qint64 kLimit = 100'000'000LL * 86'400'000'000LL;

void check(bool condition)
{
    if (!condition) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto iso = vesk::Instant::parseIso8601(text)) {
        check(iso->micros() >= -kLimit && iso->micros() <= kLimit);
        const auto back = vesk::Instant::parseIso8601(iso->toIso8601Utc());
        check(back.has_value() && *back == *iso);
    }
    const auto reference = vesk::Instant::fromSeconds(1'750'000'000);
    if (const auto http = vesk::Instant::parseHttpDate(text, reference)) {
        // Four-digit years at most, or a two-digit year placed near the reference.
        check(http->micros() >= -62'167'219'200'000'000LL && http->micros() < 253'402'300'800'000'000LL);
        check(vesk::Instant::parseIso8601(http->toIso8601Utc()) == http);
    }
    return 0;
}
