#pragma once

#include <functional>

namespace vesk {

// The hold on an account's ratchet mutation queue. Calling it (or dropping
// it) lets the next waiter in; only the first call does anything, so a
// holder releases on every path by simply going out of scope.
class ChatE2EEV4RatchetRelease {
public:
    ChatE2EEV4RatchetRelease() = default;
    explicit ChatE2EEV4RatchetRelease(std::function<void()> release) : m_release(std::move(release)) {}
    ChatE2EEV4RatchetRelease(ChatE2EEV4RatchetRelease&& other) noexcept : m_release(std::exchange(other.m_release, {}))
    {
    }
    ChatE2EEV4RatchetRelease& operator=(ChatE2EEV4RatchetRelease&& other) noexcept
    {
        if (this != &other) {
            (*this)();
            m_release = std::exchange(other.m_release, {});
        }
        return *this;
    }
    ChatE2EEV4RatchetRelease(const ChatE2EEV4RatchetRelease&) = delete;
    ChatE2EEV4RatchetRelease& operator=(const ChatE2EEV4RatchetRelease&) = delete;
    ~ChatE2EEV4RatchetRelease() { (*this)(); }

    void operator()()
    {
        if (m_release) {
            std::function<void()> release = std::exchange(m_release, {});
            release();
        }
    }
    [[nodiscard]] bool isHeld() const noexcept { return bool(m_release); }

private:
    std::function<void()> m_release;
};

} // namespace vesk
