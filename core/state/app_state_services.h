#pragma once

#include "core/api/tolvane_api.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace vesk {

class AppState;
class AppStateChat;
class AppStateCommunity;
class AppStateContent;
class AppStateMediaCaches;
class AppStateVesks;
class ChatCryptoService;
struct ChatCryptoRuntime;
class AsyncRuntime;
class Clock;
class FrameClock;
class PreferencesStore;
class RandomSource;
class SecureStore;
class TimerSource;

// What AppState is built from. Stores are required; every other entry has
// a default (Qt timers, the system clock and secure random source, the
// content part, and neutral facets that hold nothing and load nothing).
struct AppStateServices {
    std::shared_ptr<PreferencesStore> preferences;
    std::shared_ptr<SecureStore> secureStore;
    // The API client is made from these when the state is constructed.
    TolvaneApiOptions api;
    std::shared_ptr<TimerSource> timers;
    // Wall time for the account parts; must outlive the state.
    const Clock* clock = nullptr;
    RandomSource* random = nullptr;
    // Where fire-and-forget work reports what escapes it; must outlive the state.
    AsyncRuntime* runtime = nullptr;
    // "After the next frame" for the sign-in display stages; without one the
    // next event-loop turn stands in. Must outlive the state.
    FrameClock* frames = nullptr;

    // The chat crypto service's identity loads and pin queues, shared by the
    // process (ChatCryptoRuntime::process() when none), and the folder of its
    // plaintext container (ChatCryptoService::defaultTemporaryDirectory()).
    ChatCryptoRuntime* chatCryptoRuntime = nullptr;
    std::function<QCoro::Task<QString>()> chatPlaintextFolder;

    // Each facet is made once, after the state's own fields.
    std::function<std::unique_ptr<AppStateContent>(AppState&)> content;
    std::function<std::unique_ptr<AppStateChat>(AppState&)> chat;
    std::function<std::unique_ptr<AppStateVesks>(AppState&)> vesks;
    std::function<std::unique_ptr<AppStateCommunity>(AppState&)> community;
    std::shared_ptr<AppStateMediaCaches> mediaCaches;
    // Removes leftover plaintext and migrates draft files at start; not awaited.
    std::function<QCoro::Task<void>()> prepareDraftStorage;
};

} // namespace vesk
