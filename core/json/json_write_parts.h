#pragma once

// Pieces shared by the JSON writers (ordered and canonical).

#include <QByteArray>
#include <QStringView>

namespace vesk::json_detail {

// Appends `text` in double quotes: '"' and '\' escaped, \b \t \n \f \r, other
// units below U+0020 as \u00xx, a surrogate outside a valid pair as \uXXXX in
// lower-case hex; everything else as UTF-8.
void appendQuoted(QByteArray& out, QStringView text);

// Appends a finite double in the layout of formatJsonNumber; throws
// ArgumentError for NaN and infinities.
void appendDouble(QByteArray& out, double value);

void appendInt(QByteArray& out, qint64 value);

} // namespace vesk::json_detail
