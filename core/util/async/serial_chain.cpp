#include "core/util/async/serial_chain.h"

namespace vesk {

bool SerialChain::isIdle() const noexcept
{
    return !m_tail || m_tail->isDone();
}

std::pair<std::shared_ptr<detail::Completion<void>>, std::shared_ptr<detail::Completion<void>>> SerialChain::enqueue()
{
    auto previous = m_tail;
    if (!previous) {
        previous = std::make_shared<detail::Completion<void>>();
        previous->succeed();
    }
    m_tail = std::make_shared<detail::Completion<void>>();
    return {std::move(previous), m_tail};
}

} // namespace vesk
