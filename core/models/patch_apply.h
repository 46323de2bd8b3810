#pragma once

#include <optional>
#include <utility>

namespace vesk {

// copyWith's one step: a given value replaces the field, an absent one keeps
// it.
template <typename T, typename U>
inline void applyPatch(T& field, const std::optional<U>& value)
{
    if (value) {
        field = *value;
    }
}

} // namespace vesk
