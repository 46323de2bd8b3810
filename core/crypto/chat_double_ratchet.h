#pragma once

#include "core/json/json_value.h"

#include <QString>

namespace vesk {

// The pairwise message cipher of the v4 direct messages and of the group
// sender-key distributions. Its protocols sign and bind the canonical text
// below; the sessions themselves live beside it.
class ChatDoubleRatchet {
public:
    // The canonical JSON text of the map (canonical_json.h); the same bytes
    // as ChatCryptoProtocol::canonicalJson for every input.
    [[nodiscard]] static QString canonicalJson(const JsonObject& map);
};

} // namespace vesk
