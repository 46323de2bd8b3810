#include "core/links/punycode.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace vesk::links {

namespace {

constexpr std::uint32_t kBase = 36;
constexpr std::uint32_t kTMin = 1;
constexpr std::uint32_t kTMax = 26;
constexpr std::uint32_t kSkew = 38;
constexpr std::uint32_t kDamp = 700;
constexpr std::uint32_t kInitialBias = 72;
constexpr std::uint32_t kInitialN = 128;
constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();

[[nodiscard]] QChar digit(std::uint32_t d)
{
    return QChar(d < 26 ? char16_t(u'a' + d) : char16_t(u'0' + (d - 26)));
}

[[nodiscard]] std::uint32_t adapt(std::uint32_t delta, std::uint32_t points, bool first)
{
    delta = first ? delta / kDamp : delta / 2;
    delta += delta / points;
    std::uint32_t k = 0;
    while (delta > ((kBase - kTMin) * kTMax) / 2) {
        delta /= kBase - kTMin;
        k += kBase;
    }
    return k + (((kBase - kTMin + 1) * delta) / (delta + kSkew));
}

[[nodiscard]] std::optional<std::vector<std::uint32_t>> codePoints(QStringView text)
{
    std::vector<std::uint32_t> out;
    out.reserve(std::size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out.push_back(QChar::surrogateToUcs4(c, text[i + 1]));
            ++i;
        } else if (c.isSurrogate()) {
            return std::nullopt;
        } else {
            out.push_back(c.unicode());
        }
    }
    return out;
}

} // namespace

std::optional<QString> punycodeEncode(QStringView label)
{
    const std::optional<std::vector<std::uint32_t>> input = codePoints(label);
    if (!input) {
        return std::nullopt;
    }
    QString out;
    for (const std::uint32_t cp : *input) {
        if (cp < 0x80) {
            out += QChar(char16_t(cp));
        }
    }
    const std::uint32_t basic = std::uint32_t(out.size());
    std::uint32_t handled = basic;
    if (basic > 0) {
        out += QLatin1Char('-');
    }
    std::uint32_t n = kInitialN;
    std::uint32_t delta = 0;
    std::uint32_t bias = kInitialBias;
    const std::uint32_t total = std::uint32_t(input->size());
    while (handled < total) {
        std::uint32_t m = kMax;
        for (const std::uint32_t cp : *input) {
            if (cp >= n && cp < m) {
                m = cp;
            }
        }
        if (m - n > (kMax - delta) / (handled + 1)) {
            return std::nullopt;
        }
        delta += (m - n) * (handled + 1);
        n = m;
        for (const std::uint32_t cp : *input) {
            if (cp < n) {
                if (++delta == 0) {
                    return std::nullopt;
                }
            }
            if (cp == n) {
                std::uint32_t q = delta;
                for (std::uint32_t k = kBase;; k += kBase) {
                    const std::uint32_t t = k <= bias ? kTMin : (k >= bias + kTMax ? kTMax : k - bias);
                    if (q < t) {
                        break;
                    }
                    out += digit(t + (q - t) % (kBase - t));
                    q = (q - t) / (kBase - t);
                }
                out += digit(q);
                bias = adapt(delta, handled + 1, handled == basic);
                delta = 0;
                ++handled;
            }
        }
        ++delta;
        ++n;
    }
    return out;
}

} // namespace vesk::links
