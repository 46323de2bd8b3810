#pragma once

#include "core/util/async/one_shot.h"

#include <QHash>
#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <type_traits>

namespace vesk {

namespace detail {

template<typename T>
using FlightMap = QHash<QString, std::shared_ptr<OneShot<T>>>;

template<typename T, typename F>
QCoro::Task<void> driveFlight(std::weak_ptr<FlightMap<T>> flights, QString key, std::shared_ptr<OneShot<T>> shot,
                              F factory)
{
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await factory();
            value.emplace(true);
        } else {
            value.emplace(co_await factory());
        }
    } catch (...) {
        error = std::current_exception();
    }
    // A newer flight under the same key is never removed by an older one.
    if (const auto map = flights.lock(); map && map->value(key) == shot) {
        map->remove(key);
    }
    if (error) {
        shot->fail(error);
    } else if constexpr (std::is_void_v<T>) {
        shot->complete();
    } else {
        shot->complete(std::move(*value));
    }
}

} // namespace detail

// One running body per key, shared by every caller of that key; the entry
// goes when its body ends. Callers still waiting when clear() forgets the
// entries get their body's outcome all the same.
template<typename T>
class KeyedFlights {
public:
    KeyedFlights() : m_flights(std::make_shared<detail::FlightMap<T>>()) {}
    KeyedFlights(const KeyedFlights&) = delete;
    KeyedFlights& operator=(const KeyedFlights&) = delete;

    // F: a callable returning QCoro::Task<T>, called only to start a body.
    template<typename F>
    [[nodiscard]] QCoro::Task<T> run(const QString& key, F factory)
    {
        if (const auto running = m_flights->value(key)) {
            return running->wait();
        }
        auto shot = std::make_shared<OneShot<T>>();
        // Stored before the body starts, so a body that ends at once removes it.
        m_flights->insert(key, shot);
        detail::driveFlight<T>(std::weak_ptr(m_flights), key, shot, std::move(factory));
        return shot->wait();
    }

    [[nodiscard]] bool contains(const QString& key) const { return m_flights->contains(key); }
    // Forgets the key's entry: the next run starts a new body, while callers
    // of the forgotten one still get its outcome.
    void forget(const QString& key) { m_flights->remove(key); }
    [[nodiscard]] qsizetype size() const { return m_flights->size(); }
    void clear() { m_flights->clear(); }

private:
    std::shared_ptr<detail::FlightMap<T>> m_flights;
};

} // namespace vesk
