#pragma once

#include "core/json/json_value.h"
#include "core/models/vesk_item.h"

#include <QList>

#include <optional>

namespace vesk {

class StateHost;

// The known vesks that may be recommended: no personal pages, only those
// the recommendability rules pass, most subscribers first, one per id (or
// slug when the id is empty).
[[nodiscard]] QList<VeskItem> recommendableVesks(const QList<VeskItem>& known);

// The body with the active vesk's "vesk_id" in front, unless there is no
// active vesk with an id or the body already names "vesk_id" or "vesk_slug".
[[nodiscard]] JsonObject withActiveVesk(const JsonObject& body, const std::optional<VeskItem>& active);

// Whether the viewer may act in the target vesk (the active one when
// `veskId` is none, else the manageable vesk with that id) with
// `permission` (none needed when empty); otherwise the state's error text
// says why, the state notifies, and the answer is false.
[[nodiscard]] bool requireActiveVesk(StateHost& host, const QString& actionLabel, const std::optional<QString>& veskId,
                                     const QString& permission, const std::optional<VeskItem>& active,
                                     const QList<VeskItem>& manageable);

} // namespace vesk
