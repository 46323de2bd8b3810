#pragma once

#include <memory>

namespace vesk {

// Lets a facet's coroutine tell after a wait whether the facet (and the
// state that owns it) still exists before it touches either.
class FacetLifetime {
public:
    FacetLifetime() = default;
    FacetLifetime(const FacetLifetime&) = delete;
    FacetLifetime& operator=(const FacetLifetime&) = delete;

    class Watch {
    public:
        explicit Watch(std::weak_ptr<const int> alive) : m_alive(std::move(alive)) {}
        [[nodiscard]] bool alive() const noexcept { return !m_alive.expired(); }

    private:
        std::weak_ptr<const int> m_alive;
    };

    [[nodiscard]] Watch watch() const { return Watch(m_token); }

private:
    std::shared_ptr<const int> m_token = std::make_shared<const int>(0);
};

} // namespace vesk
