#include "core/crypto/chat_double_ratchet.h"

#include "core/crypto/canonical_json.h"

namespace vesk {

QString ChatDoubleRatchet::canonicalJson(const JsonObject& map)
{
    return QString::fromUtf8(canonicalJsonUtf8(map));
}

} // namespace vesk
