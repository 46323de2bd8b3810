#pragma once

#include "core/json/json_value.h"
#include "core/models/post_item.h"
#include "core/models/short_item.h"
#include "core/models/vesk_item.h"

#include <QList>

#include <optional>

namespace vesk {

// Publications read from a payload with the best vesk copy the state knows:
// an embedded recommendable vesk (completed from the known copy), else a
// known recommendable vesk the payload names by id or slug, else the
// fallback when it is recommendable. A personal page as fallback is the
// vesk of a publication that names none. Never fail.
[[nodiscard]] std::optional<VeskItem> knownVeskFromPayload(const JsonObject& payload, const VeskItem* fallback,
                                                           const QList<VeskItem>& known);
[[nodiscard]] PostItem postFromPayload(const JsonObject& payload, const VeskItem* fallback,
                                       const QList<VeskItem>& known);
[[nodiscard]] ShortItem shortFromPayload(const JsonObject& payload, const VeskItem* fallback,
                                         const QList<VeskItem>& known);

} // namespace vesk
