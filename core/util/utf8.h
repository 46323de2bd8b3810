#pragma once

#include <QByteArray>
#include <QStringView>

namespace vesk {

// True when the text holds a surrogate code unit that is not half of a pair.
[[nodiscard]] bool hasLoneSurrogate(QStringView text) noexcept;

// UTF-8 of a UTF-16 text where every lone surrogate becomes U+FFFD (EF BF BD),
// as the system encodes text everywhere; QString::toUtf8 writes "?" instead.
[[nodiscard]] QByteArray toUtf8Replacing(QStringView text);

} // namespace vesk
