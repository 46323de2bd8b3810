#include "core/api/json_text_form.h"

#include "core/json/json_value.h"
#include "core/json/json_writer.h"
#include "core/util/errors.h"

namespace vesk {

QString jsonTextForm(const JsonValue& value)
{
    switch (value.type()) {
    case JsonValue::Type::Null:
        return {};
    case JsonValue::Type::String:
        return value.toString();
    case JsonValue::Type::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case JsonValue::Type::Int:
        return QString::number(value.toInt());
    case JsonValue::Type::Double:
    case JsonValue::Type::Array:
    case JsonValue::Type::Object:
        break;
    }
    try {
        return writeJsonString(value);
    } catch (const ArgumentError&) {
        return QString::number(value.toDouble());
    }
}

} // namespace vesk
