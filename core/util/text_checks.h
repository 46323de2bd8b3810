#pragma once

#include <QByteArrayView>
#include <QRegularExpression>
#include <QStringView>

namespace vesk {

// False when the value holds CR, LF or NUL, which would let it end the
// header line and start another (header injection).
[[nodiscard]] bool isSafeHeaderValue(QStringView value) noexcept;
[[nodiscard]] bool isSafeHeaderValue(QByteArrayView value) noexcept;

// A regex that must match the whole subject: "^x$" also matches "x\n".
[[nodiscard]] QRegularExpression anchoredRegex(QStringView pattern,
                                               QRegularExpression::PatternOptions options = {});

// True when the expression matches the whole text. A regex made by
// anchoredRegex is used as it is; any other is anchored for this call
// (which compiles it again). An invalid regex matches nothing.
[[nodiscard]] bool fullMatch(const QRegularExpression& regex, QStringView text);

} // namespace vesk
