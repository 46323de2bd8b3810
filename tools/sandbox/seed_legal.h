#pragma once

#include "core/json/json_value.h"

#include <QList>
#include <QStringList>

namespace vesk::sandbox {

// The seven documents a registration accepts, in the order it lists them.
[[nodiscard]] const QStringList& registrationLegalSlugs();

// The legal catalogue of a fresh sandbox: the seven required documents and a
// few others, in Russian, edition 1, published at `now`.
[[nodiscard]] QList<JsonObject> seedLegalDocuments(qint64 now);

} // namespace vesk::sandbox
