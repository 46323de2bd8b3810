#include "core/util/async/await_guarded.h"

#include "core/util/async/cancellation_token.h"

#include <QObject>
#include <QTimer>

namespace vesk::detail {

namespace {

void failDestroyed(const std::weak_ptr<CompletionBase>& race)
{
    if (auto pending = race.lock()) {
        pending->fail(std::make_exception_ptr(CancelledError(QStringLiteral("the awaited object was destroyed"))));
    }
}

} // namespace

ScopedConnection::ScopedConnection(ScopedConnection&& other) noexcept
    : m_connection(std::exchange(other.m_connection, {}))
{}

ScopedConnection& ScopedConnection::operator=(ScopedConnection&& other) noexcept
{
    if (this != &other) {
        QObject::disconnect(m_connection);
        m_connection = std::exchange(other.m_connection, {});
    }
    return *this;
}

ScopedConnection::~ScopedConnection()
{
    QObject::disconnect(m_connection);
}

ScopedConnection failWhenDestroyed(QObject* mortal, std::weak_ptr<CompletionBase> race)
{
    if (!mortal) {
        failDestroyed(race);
        return {};
    }
    return ScopedConnection(QObject::connect(mortal, &QObject::destroyed, [race = std::move(race)] {
        QTimer::singleShot(0, [race] { failDestroyed(race); });
    }));
}

} // namespace vesk::detail
