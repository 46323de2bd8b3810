#pragma once

#include "core/util/async/one_shot.h"

#include <QHash>
#include <QString>

#include <deque>
#include <exception>
#include <memory>

namespace vesk {

// Limits how many exchanges run at once per host key; further ones wait in
// arrival order. Event-loop thread only.
class HostGate {
public:
    class Slot;

    explicit HostGate(int limitPerHost);
    ~HostGate();

    HostGate(const HostGate&) = delete;
    HostGate& operator=(const HostGate&) = delete;

    // Completes once a slot for `key` is free. Fails with `error` after fail().
    [[nodiscard]] QCoro::Task<std::shared_ptr<Slot>> acquire(QString key);
    // Fails every waiter and every later acquire with `error`.
    void fail(std::exception_ptr error);

    [[nodiscard]] int active(const QString& key) const;
    [[nodiscard]] int limit() const noexcept { return m_state->limit; }

private:
    struct Waiter {
        OneShot<void> ready;
    };
    struct State {
        int limit = 1;
        QHash<QString, int> active;
        QHash<QString, std::deque<std::shared_ptr<Waiter>>> waiting;
        std::exception_ptr failure;

        void release(const QString& key);
    };

    std::shared_ptr<State> m_state;
};

// Holds one slot; dropping it lets the next waiter in.
class HostGate::Slot {
public:
    Slot(std::weak_ptr<State> state, QString key) : m_state(std::move(state)), m_key(std::move(key)) {}
    ~Slot();
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;

private:
    std::weak_ptr<State> m_state;
    QString m_key;
};

} // namespace vesk
