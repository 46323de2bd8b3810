#pragma once

#include "core/json/json_parser.h"
#include "core/json/json_value.h"

#include <QByteArray>
#include <QString>

#include <ostream>

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace vesk::test {

// Test literals: JSON text to a value, or to its object.
inline JsonValue js(const char* json)
{
    return parseJson(QByteArray(json));
}

inline JsonObject jo(const char* json)
{
    return parseJson(QByteArray(json)).toObject();
}

} // namespace vesk::test
