#include "core/util/async/async_runtime.h"

#include "core/util/async/cancellation_token.h"

#include <QtDebug>

namespace vesk {

namespace detail {

struct SpawnHookSlot {
    AsyncRuntime::ErrorHook hook;
};

namespace {

void logError(const char* context, const std::exception_ptr& error) noexcept
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        qCritical("%s: %s", context, e.what());
    } catch (...) {
        qCritical("%s: a non-standard exception", context);
    }
}

} // namespace

void reportSpawnError(const std::weak_ptr<SpawnHookSlot>& slot, std::exception_ptr error) noexcept
{
    try {
        std::rethrow_exception(error);
    } catch (const CancelledError&) {
        return; // cancellation is an ordinary end of spawned work
    } catch (...) {
    }
    const auto live = slot.lock();
    if (!live || !live->hook) {
        logError("Unhandled error in spawned work", error);
        return;
    }
    // A copy: the hook may replace itself.
    const auto hook = live->hook;
    try {
        hook(error);
    } catch (...) {
        logError("Spawn error hook threw", std::current_exception());
    }
}

} // namespace detail

AsyncRuntime::AsyncRuntime() : m_slot(std::make_shared<detail::SpawnHookSlot>()) {}

AsyncRuntime::~AsyncRuntime() = default;

void AsyncRuntime::setSpawnErrorHook(ErrorHook hook)
{
    m_slot->hook = std::move(hook);
}

} // namespace vesk
