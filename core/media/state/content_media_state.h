#pragma once

class QObject;

namespace vesk {

class AppState;

// The state of the engine that made `context`, through its AppStateScope;
// null outside any scope. Nothing is subscribed: media code that only needs
// the account must not be rebuilt by every state notification.
[[nodiscard]] AppState* contentMediaState(const QObject* context);

} // namespace vesk
