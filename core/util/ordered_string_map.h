#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <utility>

namespace vesk {

// A text-keyed map that remembers insertion order: a new key goes to the
// end, a replaced value keeps its key's place (moveToEnd marks a use), and
// the oldest key is the first. Operations are logarithmic at worst.
template<typename V>
class OrderedStringMap {
public:
    [[nodiscard]] qsizetype size() const noexcept { return m_values.size(); }
    [[nodiscard]] bool isEmpty() const noexcept { return m_values.isEmpty(); }
    [[nodiscard]] bool contains(const QString& key) const { return m_values.contains(key); }

    [[nodiscard]] const V* find(const QString& key) const
    {
        const auto it = m_values.constFind(key);
        return it == m_values.cend() ? nullptr : &it->second;
    }
    [[nodiscard]] V* find(const QString& key)
    {
        const auto it = m_values.find(key);
        return it == m_values.end() ? nullptr : &it->second;
    }

    void insert(const QString& key, V value)
    {
        const auto it = m_values.find(key);
        if (it != m_values.end()) {
            it->second = std::move(value);
            return;
        }
        const quint64 place = m_next++;
        m_values.insert(key, {place, std::move(value)});
        m_order.emplace(place, key);
    }

    // The key becomes the newest; false when absent.
    bool moveToEnd(const QString& key)
    {
        const auto it = m_values.find(key);
        if (it == m_values.end()) {
            return false;
        }
        m_order.erase(it->first);
        it->first = m_next++;
        m_order.emplace(it->first, key);
        return true;
    }

    std::optional<V> take(const QString& key)
    {
        const auto it = m_values.find(key);
        if (it == m_values.end()) {
            return std::nullopt;
        }
        m_order.erase(it->first);
        std::optional<V> value(std::move(it->second));
        m_values.erase(it);
        return value;
    }

    bool remove(const QString& key) { return take(key).has_value(); }

    void removeOldest()
    {
        if (!m_order.empty()) {
            remove(m_order.begin()->second);
        }
    }

    void clear()
    {
        m_values.clear();
        m_order.clear();
    }

    // Oldest first.
    [[nodiscard]] QStringList keys() const
    {
        QStringList keys;
        keys.reserve(size());
        for (const auto& [place, key] : m_order) {
            keys.append(key);
        }
        return keys;
    }
    [[nodiscard]] QList<V> values() const
    {
        QList<V> values;
        values.reserve(size());
        for (const auto& [place, key] : m_order) {
            values.append(m_values.value(key).second);
        }
        return values;
    }

private:
    QHash<QString, std::pair<quint64, V>> m_values;
    std::map<quint64, QString> m_order;
    quint64 m_next = 0;
};

} // namespace vesk
