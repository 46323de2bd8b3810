#pragma once

#include <QList>

#include <functional>

namespace vesk {

// A new list of the items `keep` accepts, in their order.
template<typename T>
[[nodiscard]] QList<T> keptItems(const QList<T>& items, const std::function<bool(const T&)>& keep)
{
    QList<T> kept;
    kept.reserve(items.size());
    for (const T& item : items) {
        if (keep(item)) {
            kept.append(item);
        }
    }
    return kept;
}

} // namespace vesk
