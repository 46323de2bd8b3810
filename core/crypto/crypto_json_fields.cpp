#include "core/crypto/crypto_json_fields.h"

#include "core/json/json_value.h"
#include "core/models/json_readers.h"

namespace vesk {

QString fieldText(const JsonValue& value)
{
    return value.isNull() ? QString() : models::textForm(value);
}

} // namespace vesk
