#pragma once

#include <memory>

namespace vesk {

class InFlightRequestCounter;

// One counted request. Released once: explicitly, or when the last holder
// lets go of it.
class InFlightRequest {
public:
    explicit InFlightRequest(std::shared_ptr<InFlightRequestCounter> counter);
    ~InFlightRequest();
    InFlightRequest(const InFlightRequest&) = delete;
    InFlightRequest& operator=(const InFlightRequest&) = delete;

    void release() noexcept;
    [[nodiscard]] bool isReleased() const noexcept { return !m_counter; }

private:
    std::shared_ptr<InFlightRequestCounter> m_counter;
};

// How many requests of one client family are between opening and the end of
// their answer. Lives on the event loop's thread.
class InFlightRequestCounter : public std::enable_shared_from_this<InFlightRequestCounter> {
public:
    [[nodiscard]] std::shared_ptr<InFlightRequest> begin();
    [[nodiscard]] int count() const noexcept { return m_count; }

private:
    friend class InFlightRequest;
    int m_count = 0;
};

} // namespace vesk
