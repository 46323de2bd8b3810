#pragma once

#include <memory>
#include <optional>
#include <utility>

namespace vesk {

// A nested record held by shared immutable pointer: copies of the outer
// record share it, and == compares the values, not the pointers. Empty means
// absent.
template <typename T>
class Nested {
public:
    Nested() noexcept = default;
    Nested(std::nullopt_t) noexcept {}
    Nested(T value) : m_ptr(std::make_shared<const T>(std::move(value))) {}
    Nested(std::optional<T> value)
    {
        if (value) {
            m_ptr = std::make_shared<const T>(std::move(*value));
        }
    }

    [[nodiscard]] explicit operator bool() const noexcept { return m_ptr != nullptr; }
    [[nodiscard]] bool hasValue() const noexcept { return m_ptr != nullptr; }
    // nullptr when absent.
    [[nodiscard]] const T* get() const noexcept { return m_ptr.get(); }
    [[nodiscard]] const T& operator*() const noexcept { return *m_ptr; }
    [[nodiscard]] const T* operator->() const noexcept { return m_ptr.get(); }

    friend bool operator==(const Nested& a, const Nested& b)
    {
        if (a.m_ptr == b.m_ptr) {
            return true;
        }
        return a.m_ptr && b.m_ptr && *a.m_ptr == *b.m_ptr;
    }

private:
    std::shared_ptr<const T> m_ptr;
};

} // namespace vesk
