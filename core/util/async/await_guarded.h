#pragma once

#include "core/util/async/relay.h"

#include <QMetaObject>

#include <memory>

class QObject;

namespace vesk {

namespace detail {

// Disconnects when it goes away.
class ScopedConnection {
public:
    ScopedConnection() = default;
    explicit ScopedConnection(QMetaObject::Connection connection) : m_connection(std::move(connection)) {}
    ScopedConnection(ScopedConnection&& other) noexcept;
    ScopedConnection& operator=(ScopedConnection&& other) noexcept;
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;
    ~ScopedConnection();

private:
    QMetaObject::Connection m_connection;
};

// Fails `race` with CancelledError on the turn after `mortal` is destroyed,
// or at once when it is already null.
[[nodiscard]] ScopedConnection failWhenDestroyed(QObject* mortal, std::weak_ptr<CompletionBase> race);

} // namespace detail

// Awaits `task`, which depends on `mortal` (a reply, a socket, a view),
// and throws CancelledError when `mortal` is destroyed first: an await on an
// object that dies would otherwise never resume. The failure comes on the
// next turn, never from inside the object's destructor.
//
// After the await, re-check what the object's owner may have changed
// meanwhile; for `this`, hold a QPointer before the await and test it after:
//     QPointer self(this);
//     auto reply = co_await awaitGuarded(self, fetch());
//     if (!self) co_return;
template<typename T>
[[nodiscard]] QCoro::Task<T> awaitGuarded(QObject* mortal, QCoro::Task<T> task)
{
    auto race = std::make_shared<detail::Completion<T>>();
    detail::relayInto(std::move(task), race);
    detail::ScopedConnection watch;
    if (!race->isDone()) {
        watch = detail::failWhenDestroyed(mortal, race);
    }
    return detail::awaitCompletion(std::move(race), std::move(watch));
}

} // namespace vesk
