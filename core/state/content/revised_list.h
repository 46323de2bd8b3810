#pragma once

#include <QList>

#include <utility>

namespace vesk {

// A content list held as a value that is only ever replaced whole; every
// replacement bumps the revision, so keyed models and feed windows can tell
// a new list from the one they show without comparing items.
template <typename T>
class RevisedList {
public:
    RevisedList() = default;
    RevisedList(QList<T> items) : m_items(std::move(items)) {}

    RevisedList& operator=(QList<T> items)
    {
        m_items = std::move(items);
        ++m_revision;
        return *this;
    }

    [[nodiscard]] operator const QList<T>&() const noexcept { return m_items; }
    [[nodiscard]] const QList<T>& items() const noexcept { return m_items; }
    [[nodiscard]] quint64 revision() const noexcept { return m_revision; }
    [[nodiscard]] bool isEmpty() const noexcept { return m_items.isEmpty(); }
    [[nodiscard]] qsizetype size() const noexcept { return m_items.size(); }
    [[nodiscard]] const T& at(qsizetype index) const { return m_items.at(index); }
    [[nodiscard]] const T& operator[](qsizetype index) const { return m_items.at(index); }
    [[nodiscard]] auto begin() const noexcept { return m_items.cbegin(); }
    [[nodiscard]] auto end() const noexcept { return m_items.cend(); }
    // Empties the list; a list already empty keeps its revision.
    void clear()
    {
        if (!m_items.isEmpty()) {
            *this = QList<T>();
        }
    }

private:
    QList<T> m_items;
    quint64 m_revision = 0;
};

} // namespace vesk
