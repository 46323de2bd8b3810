#include "core/state/security/constant_time_equals.h"

#include "core/state/security/secret_bytes.h"

#include <algorithm>

namespace vesk {

bool constantTimeEquals(QStringView a, QStringView b)
{
    const SecretBytes left = SecretBytes::utf8Of(a);
    const SecretBytes right = SecretBytes::utf8Of(b);
    const std::size_t longer = std::max(left.size(), right.size());
    std::size_t difference = left.size() ^ right.size();
    for (std::size_t i = 0; i < longer; ++i) {
        const unsigned char x = i < left.size() ? left.data()[i] : 0;
        const unsigned char y = i < right.size() ? right.data()[i] : 0;
        difference |= std::size_t(x ^ y);
    }
    return difference == 0;
}

} // namespace vesk
